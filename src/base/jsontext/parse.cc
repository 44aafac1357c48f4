#include "base/jsontext/parse.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>

#include <fmt/format.h>

namespace tarvix::jsontext {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// "line 2, column 7" of the byte at offset: columns count bytes, from after
// a byte order mark on the first line.
std::string place(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
  const size_t lastBreak = before.rfind('\n');
  size_t column = offset - (lastBreak == std::string_view::npos ? 0 : lastBreak + 1) + 1;
  if (line == 1 && text.starts_with(kByteOrderMark) && column > kByteOrderMark.size()) {
    column -= kByteOrderMark.size();
  }
  return fmt::format("line {}, column {}", line, column);
}

// The library's name of a token as this CLI says it.
std::string_view tokenName(std::string_view name) {
  if (name == "'[', '{', or a literal") return "a value";
  if (name == "end of input") return "the end of the text";
  return name;
}

// The reason of the reader's refusal, built from the parts of its message
// that name kinds of tokens and faults, never from the text it read.
// position counts the bytes read up to and including the one at fault.
struct Fault {
  size_t offset = 0;
  std::string reason;
};

Fault describe(std::string_view text, size_t position, const std::string& lastToken,
               const nlohmann::detail::exception& e) {
  Fault fault{position == 0 ? 0 : position - 1, "the text is not JSON"};
  if (e.id == 406) {
    fault.reason = "a number is out of range";
    if (lastToken.size() <= fault.offset + 1) fault.offset = fault.offset + 1 - lastToken.size();
    return fault;
  }
  std::string_view what = e.what();
  const size_t dash = what.find(" - ");
  if (e.id != 101 || dash == std::string_view::npos) return fault;
  what.remove_prefix(dash + 3);
  std::string_view expected;
  if (const size_t at = what.rfind("; expected "); at != std::string_view::npos) {
    expected = what.substr(at + 11);
    what = what.substr(0, at);
  }
  constexpr std::string_view kUnexpected = "unexpected ";
  if (what.starts_with(kUnexpected)) {
    const std::string_view found = what.substr(kUnexpected.size());
    if (found == "end of input") {
      fault.offset = text.size();
    } else if (lastToken.size() <= fault.offset + 1) {
      // A whole token was read: the place is where it begins.
      fault.offset = fault.offset + 1 - lastToken.size();
    }
    fault.reason = found == "end of input" ? "unexpected end of the text" : "unexpected " + std::string(tokenName(found));
  } else {
    // A token the lexer refused: its message names the fault, and what it
    // read follows as "; last read: '...'".
    const std::string lastRead = "; last read: '" + lastToken + "'";
    const size_t at = what.find(lastRead);
    if (at == std::string_view::npos) return fault;
    fault.reason = std::string(what.substr(0, at));
  }
  if (!expected.empty()) fault.reason += "; expected " + std::string(tokenName(expected));
  return fault;
}

// Reads the events of the library's reader, counts the nesting and keeps
// the fault; with a document, builds it as the library's own reader does.
template <class Json>
class reader {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;

  reader(std::string_view text, int maxDepth, Json* doc) : text_(text), maxDepth_(maxDepth) {
    if (doc != nullptr) dom_.emplace(*doc, false);
  }

  std::optional<std::string> fault;

  bool null() { return !dom_ || dom_->null(); }
  bool boolean(bool v) { return !dom_ || dom_->boolean(v); }
  bool number_integer(number_integer_t v) { return !dom_ || dom_->number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return !dom_ || dom_->number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) { return !dom_ || dom_->number_float(v, s); }
  bool string(string_t& v) { return !dom_ || dom_->string(v); }
  bool binary(binary_t& v) { return !dom_ || dom_->binary(v); }
  bool start_object(std::size_t n) { return open() && (!dom_ || dom_->start_object(n)); }
  bool key(string_t& v) { return !dom_ || dom_->key(v); }
  bool end_object() {
    --depth_;
    return !dom_ || dom_->end_object();
  }
  bool start_array(std::size_t n) { return open() && (!dom_ || dom_->start_array(n)); }
  bool end_array() {
    --depth_;
    return !dom_ || dom_->end_array();
  }
  bool parse_error(std::size_t position, const std::string& lastToken, const nlohmann::detail::exception& e) {
    const Fault f = describe(text_, position, lastToken, e);
    fault = place(text_, f.offset) + ": " + f.reason;
    return false;
  }

 private:
  bool open() {
    if (++depth_ <= maxDepth_) return true;
    fault = "the document nests deeper than " + std::to_string(maxDepth_) + " levels";
    return false;
  }

  std::string_view text_;
  int maxDepth_;
  int depth_ = 0;
  std::optional<nlohmann::detail::json_sax_dom_parser<Json>> dom_;
};

template <class Json>
Error read(std::string_view text, const ParseOptions& options, Json* doc) {
  reader<Json> r(text, options.maxDepth, doc);
  bool ok = false;
  try {
    ok = Json::sax_parse(text, &r, Json::input_format_t::json, !options.firstValue);
  } catch (const std::bad_alloc&) {
    return errors::OutOfMemory("the text");
  } catch (const std::exception&) {
    // The library's message may quote the text.
    return errors::New("the text is not JSON");
  }
  if (ok) return Error();
  return errors::New(r.fault.value_or("the text is not JSON"));
}

template <class Json>
Result<Json> parse(std::string_view text, const ParseOptions& options) {
  Json doc;
  TARVIX_RETURN_IF_ERROR(read(text, options, &doc));
  return doc;
}

}  // namespace

Error CheckSyntax(std::string_view text, const ParseOptions& options) {
  return read<nlohmann::json>(text, options, nullptr);
}

Result<nlohmann::json> Parse(std::string_view text, const ParseOptions& options) {
  return parse<nlohmann::json>(text, options);
}

Result<nlohmann::ordered_json> ParseOrdered(std::string_view text, const ParseOptions& options) {
  return parse<nlohmann::ordered_json>(text, options);
}

}  // namespace tarvix::jsontext
