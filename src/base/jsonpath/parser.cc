/*
 * Turns template text into a syntax tree in one pass from left to right, without evaluating
 * anything. Run splits the text at opening braces; what lies between actions becomes text nodes,
 * and each action becomes an operand or a range whose body collects the nodes up to its end.
 * Operands, paths, brackets and filters call each other, so a filter can hold paths with filters
 * of their own. The methods share one read position, and the first error is passed straight up,
 * which drops the partly built tree.
 */
#include "base/jsonpath/parser.h"

#include <fmt/format.h>

#include <charconv>
#include <cstring>
#include <utility>

namespace tarvix::jsonpath {
namespace {

using ast::Step;
using json = nlohmann::json;

// Peek gives bytes as 0 to 255, so -1 cannot be mistaken for one, not even for a NUL or 0xFF byte.
constexpr int kEnd = -1;

bool IsEndOfLine(int c) { return c == '\n' || c == '\r'; }
// Line breaks are left out on purpose: SkipSpace stops at them, so an action cannot continue on
// the next line.
bool IsSpace(int c) { return c == ' ' || c == '\t'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsHex(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsIdentStart(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentChar(int c) { return IsIdentStart(c) || IsDigit(c); }

// A field name written after a dot runs up to one of these (or a line end);
// a backslash takes the next character literally.
bool EndsName(int c) {
  // kEnd is tested before strchr, which would convert -1 to a char. A NUL byte ends a name too,
  // since strchr also finds the terminator. The asterisk is not in the set, so it is read as a
  // name and ParseName decides whether it is a wildcard.
  return c == kEnd || IsSpace(c) || IsEndOfLine(c) ||
         std::strchr(".[]{}(),@$'\"=!<>&|", c) != nullptr;
}

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Expects a code point up to 0x10FFFF that is not a surrogate, which ParseEscape checks. For
// U+00E9 the first byte is 0xC0 | 3 = 0xC3 and the second 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// "U+0023 '#'": the code point, and the character itself when it prints.
std::string DescribeChar(std::string_view s, size_t pos) {
  // pos must lie inside s; Unexpected rules out the end of the text before calling. The lead byte
  // gives the length and its marker bits are masked off: C3 A9 starts as 3 and becomes (3 << 6) |
  // 0x29 = 0xE9.
  const auto lead = static_cast<unsigned char>(s[pos]);
  size_t len = 1;
  uint32_t cp = lead;
  if (lead >= 0x80) {
    if ((lead & 0xE0) == 0xC0) {
      len = 2, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      len = 3, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      len = 4, cp = lead & 0x07;
    } else {
      len = 0;
    }
    // A stray continuation byte or a sequence cut off by the end is shown as the replacement
    // character, so the message does not carry broken UTF-8.
    if (len == 0 || pos + len > s.size()) return "U+FFFD '\xEF\xBF\xBD'";
    for (size_t i = 1; i < len; ++i) {
      const auto b = static_cast<unsigned char>(s[pos + i]);
      if ((b & 0xC0) != 0x80) return "U+FFFD '\xEF\xBF\xBD'";
      cp = (cp << 6) | (b & 0x3F);
    }
  }
  std::string out = fmt::format("U+{:04X}", cp);
  if (cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) {
    out += fmt::format(" '{}'", s.substr(pos, len));
  }
  return out;
}

Step MakeStep(Step::Kind kind, std::string name = {}) {
  Step step;
  step.kind = kind;
  step.name = std::move(name);
  return step;
}

// Matches the whole run of operator characters, so = or && yields nothing and the caller can quote
// the run in its error.
std::optional<ast::CompareOp> CompareOpFromText(std::string_view op) {
  if (op == "==") return ast::CompareOp::kEq;
  if (op == "!=") return ast::CompareOp::kNe;
  if (op == "<") return ast::CompareOp::kLt;
  if (op == "<=") return ast::CompareOp::kLe;
  if (op == ">") return ast::CompareOp::kGt;
  if (op == ">=") return ast::CompareOp::kGe;
  return std::nullopt;
}

// A hand-written recursive-descent parser over the template bytes. Every
// function starts at its construct and leaves pos_ just after it.
class Parser {
 public:
  // Keeps a view, so the text has to outlive Run. The finished program does not refer to it,
  // because names, text and literals are copied into the tree.
  explicit Parser(std::string_view text) : s_(text) {}

  Result<ast::Program> Run() {
    ast::Program program;
    // Where nodes go: the program, then the body of each open range block.
    std::vector<std::vector<ast::Node>*> open{&program.nodes};
    while (pos_ < s_.size()) {
      size_t brace = s_.find('{', pos_);
      if (brace == std::string_view::npos) brace = s_.size();
      // Adjacent actions leave no empty text node between them. Only an opening brace is special
      // here; to print one, a template can use a quoted literal, {"{"}.
      if (brace > pos_) {
        open.back()->push_back({ast::TextNode{std::string(s_.substr(pos_, brace - pos_))}});
      }
      pos_ = brace;
      if (pos_ == s_.size()) break;
      ++pos_;
      TARVIX_RETURN_IF_ERROR(ParseAction(open));
    }
    if (open.size() > 1) return errors::New("unclosed range, missing {end}");
    return program;
  }

 private:
  int Peek(size_t ahead = 0) const {
    return pos_ + ahead < s_.size() ? static_cast<unsigned char>(s_[pos_ + ahead]) : kEnd;
  }
  bool AtLineEnd() const { return Peek() == kEnd || IsEndOfLine(Peek()); }
  void SkipSpace() {
    while (IsSpace(Peek())) ++pos_;
  }
  std::string_view ReadIdentifier() {
    const size_t start = pos_;
    while (IsIdentChar(Peek())) ++pos_;
    return s_.substr(start, pos_ - start);
  }

  // The error for a character that cannot come next inside an action.
  Error Unexpected() const {
    if (AtLineEnd()) return errors::New(eol_message_);
    if (Peek() == ']') return errors::New("unexpected right bracket");
    return errors::New(fmt::format("unrecognized character in action: {}", DescribeChar(s_, pos_)));
  }

  // After "{": "end", "range <operand>" or an operand, then "}".
  Error ParseAction(std::vector<std::vector<ast::Node>*>& open) {
    SkipSpace();
    const size_t start = pos_;
    const std::string_view word = ReadIdentifier();
    if (word == "end") {
      SkipSpace();
      if (Peek() != '}') return Unexpected();
      ++pos_;
      // The first entry is the program itself, which has no end; popping it would leave later
      // nodes without a list.
      if (open.size() == 1) return errors::New("not in range, nothing to end");
      open.pop_back();
      return Error();
    }
    if (word == "range") {
      ast::RangeNode range;
      TARVIX_RETURN_IF_ERROR(ParseOperandAndClose(range.operand));
      // The node is moved into place before its body's address is taken, since an address inside
      // the local range would dangle.
      open.back()->push_back({std::move(range)});
      // The parent list is not touched until this block ends, so the
      // address of the body stays valid while it is open.
      open.push_back(&std::get<ast::RangeNode>(open.back()->back().value).body);
      return Error();
    }
    // Goes back to before the word, so that {true} or {42}, which ReadIdentifier has consumed, is
    // read again as an operand.
    pos_ = start;
    ast::ActionNode action;
    TARVIX_RETURN_IF_ERROR(ParseOperandAndClose(action.operand));
    open.back()->push_back({std::move(action)});
    return Error();
  }

  // An empty action stands for the current value, like "@".
  Error ParseOperandAndClose(ast::Operand& out) {
    SkipSpace();
    if (Peek() == '}') {
      out.value = ast::Path{};
    } else {
      TARVIX_RETURN_IF_ERROR(ParseOperand(out));
      SkipSpace();
      if (Peek() != '}') return Unexpected();
    }
    ++pos_;
    return Error();
  }

  // The first character alone decides the kind, so callers skip spaces beforehand. Actions and
  // both sides of a filter share this, which is why a literal may stand on the left, as in 4 < @.
  Error ParseOperand(ast::Operand& out) {
    const int c = Peek();
    if (c == '"' || c == '\'') {
      std::string text;
      TARVIX_RETURN_IF_ERROR(ParseQuoted(text));
      out.value = json(std::move(text));
      return Error();
    }
    if (IsDigit(c) || c == '-' || c == '+') {
      json number;
      TARVIX_RETURN_IF_ERROR(ParseNumber(number));
      out.value = std::move(number);
      return Error();
    }
    // Only true and false are words here; null, or a field written without its dot, is reported as
    // an unrecognized identifier.
    if (IsIdentStart(c)) {
      const std::string_view word = ReadIdentifier();
      if (word == "true" || word == "false") {
        out.value = json(word == "true");
        return Error();
      }
      return errors::New(fmt::format("unrecognized identifier {}", word));
    }
    if (c == '@' || c == '$' || c == '.' || c == '[') {
      ast::Path path;
      TARVIX_RETURN_IF_ERROR(ParsePath(path));
      out.value = std::move(path);
      return Error();
    }
    return Unexpected();
  }

  // Reads steps until something other than a dot or bracket follows, and leaves it to the caller
  // to judge that character. $..disks[0].id sets from_root and gives recursive, field disks, index
  // 0, field id.
  Error ParsePath(ast::Path& path) {
    if (Peek() == '$') {
      path.from_root = true;
      ++pos_;
    } else if (Peek() == '@') {
      ++pos_;
    }
    for (;;) {
      // Two dots have to be tested first; read one at a time, the first would count as a dot
      // without a name and the descent would be lost.
      if (Peek() == '.' && Peek(1) == '.') {
        pos_ += 2;
        path.steps.push_back(MakeStep(Step::Kind::kRecursive));
        if (Peek() == '[') continue;
        if (EndsName(Peek()) || !ParseName(path)) {
          return errors::New("recursive descent must be followed by a field name, * or [");
        }
      } else if (Peek() == '.') {
        ++pos_;
        // A dot with no name after it ("{.}", "{.[0]}") selects nothing new.
        ParseName(path);
      } else if (Peek() == '[') {
        TARVIX_RETURN_IF_ERROR(ParseBracket(path));
      } else {
        return Error();
      }
    }
  }

  // Appends the field (or wildcard) named at pos_; false when there is none.
  bool ParseName(ast::Path& path) {
    std::string name;
    // Tells \* , a field named with an asterisk, from the wildcard. Only a lone asterisk is a
    // wildcard; a* is an ordinary name.
    bool escaped = false;
    while (!EndsName(Peek())) {
      if (Peek() == '\\') {
        // A backslash before a line end stays unconsumed and is reported.
        if (Peek(1) == kEnd || IsEndOfLine(Peek(1))) break;
        name += s_[pos_ + 1];
        pos_ += 2;
        escaped = true;
        continue;
      }
      name += s_[pos_++];
    }
    if (name.empty() && !escaped) return false;
    if (name == "*" && !escaped) {
      path.steps.push_back(MakeStep(Step::Kind::kWildcard));
    } else {
      path.steps.push_back(MakeStep(Step::Kind::kField, std::move(name)));
    }
    return true;
  }

  // "[" members "]" or "[?(" filter ")]".
  Error ParseBracket(ast::Path& path) {
    // Keeps the position of the bracket, so that InvalidIndex can quote it from its start.
    const size_t open = pos_++;
    SkipSpace();
    if (Peek() == '?') {
      ++pos_;
      if (Peek() != '(') return errors::New("expected ( after [?");
      ++pos_;
      Step step = MakeStep(Step::Kind::kFilter);
      TARVIX_RETURN_IF_ERROR(ParseFilter(step));
      path.steps.push_back(std::move(step));
      return Error();
    }
    std::vector<Step> members;
    for (;;) {
      SkipSpace();
      Step member;
      TARVIX_RETURN_IF_ERROR(ParseMember(member, open));
      members.push_back(std::move(member));
      SkipSpace();
      if (Peek() == ',') {
        ++pos_;
      } else if (Peek() == ']') {
        ++pos_;
        break;
      } else {
        return InvalidIndex(open);
      }
    }
    // A single member is stored as a plain step, so ['kind'] gives the same step as .kind, while
    // [0,2,-1] becomes a union of three index steps.
    if (members.size() == 1) {
      path.steps.push_back(std::move(members.front()));
    } else {
      Step step = MakeStep(Step::Kind::kUnion);
      step.members = std::move(members);
      path.steps.push_back(std::move(step));
    }
    return Error();
  }

  // One member of a bracket: *, 'name', "name", an index or a slice.
  Error ParseMember(Step& out, size_t open) {
    const int c = Peek();
    if (c == '*') {
      ++pos_;
      out.kind = Step::Kind::kWildcard;
      return Error();
    }
    if (c == '\'' || c == '"') {
      out.kind = Step::Kind::kField;
      return ParseQuoted(out.name);
    }
    if (!IsDigit(c) && c != '-' && c != '+' && c != ':') {
      return AtLineEnd() ? errors::New("unterminated array") : InvalidIndex(open);
    }
    std::optional<int64_t> first;
    if (c != ':') TARVIX_RETURN_IF_ERROR(ParseInteger(first, open));
    SkipSpace();
    if (Peek() != ':') {
      out.kind = Step::Kind::kIndex;
      // first is set here: it is left empty only when the member starts with a colon, and then the
      // slice branch below is taken.
      out.index = *first;
      return Error();
    }
    // [1:5:3] gives start 1, end 5, step 3. [::2] leaves start and end empty, so an omitted bound
    // stays distinct from 0.
    out.kind = Step::Kind::kSlice;
    out.start = first;
    ++pos_;
    SkipSpace();
    if (Peek() != ':' && Peek() != ',' && Peek() != ']') {
      TARVIX_RETURN_IF_ERROR(ParseInteger(out.end, open));
      SkipSpace();
    }
    if (Peek() == ':') {
      ++pos_;
      SkipSpace();
      if (Peek() != ',' && Peek() != ']') {
        std::optional<int64_t> step;
        TARVIX_RETURN_IF_ERROR(ParseInteger(step, open));
        // A step of zero would not advance through the array, and slices run forward only.
        if (*step <= 0) return errors::New("step must be > 0");
        out.step = *step;
      }
    }
    return Error();
  }

  // from_chars accepts a minus but no plus, so the plus is skipped before start is set. A lone
  // sign, +-1 or a value beyond 64 bits fails, and out is assigned only on success.
  Error ParseInteger(std::optional<int64_t>& out, size_t open) {
    const bool plus = Peek() == '+';
    if (plus) ++pos_;
    const size_t start = pos_;
    if (!plus && Peek() == '-') ++pos_;
    while (IsDigit(Peek())) ++pos_;
    int64_t value = 0;
    const char* first = s_.data() + start;
    const char* last = s_.data() + pos_;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) return InvalidIndex(open);
    out = value;
    return Error();
  }

  // The bracket starting at open could not be read; name it whole.
  Error InvalidIndex(size_t open) const {
    // Follows quotes and backslashes so that a ] inside a quoted key does not end the quotation
    // early. For [x] at open = 0 the loop stops at i = 2 and takes 3 characters. A line end
    // reached first means the bracket was not closed.
    size_t i = open + 1;
    char quote = 0;
    for (; i < s_.size() && !IsEndOfLine(s_[i]); ++i) {
      if (quote) {
        if (s_[i] == '\\') {
          ++i;
        } else if (s_[i] == quote) {
          quote = 0;
        }
      } else if (s_[i] == '\'' || s_[i] == '"') {
        quote = s_[i];
      } else if (s_[i] == ']') {
        return errors::New(fmt::format("invalid array index {}", s_.substr(open, i + 1 - open)));
      }
    }
    return errors::New("unterminated array");
  }

  // After "[?(": operand [operator operand] ")" "]".
  Error ParseFilter(Step& step) {
    // Until this function returns, Unexpected reports a line end as an unterminated filter, also
    // for operands read below.
    const LineEndMeaning meaning(this, "unterminated filter");
    auto filter = std::make_shared<ast::Filter>();
    SkipSpace();
    if (Peek() == ')') return errors::New("empty filter");
    TARVIX_RETURN_IF_ERROR(ParseOperand(filter->left));
    SkipSpace();
    // With no operator the right side stays unset and the filter is an existence test, as in
    // [?(@.labels)].
    if (Peek() != ')') {
      const size_t start = pos_;
      while (Peek() != kEnd && std::strchr("=!<>&|", Peek()) != nullptr) ++pos_;
      // The whole run is taken, so == is not split into two and an unknown operator is quoted in
      // full.
      const std::string_view op = s_.substr(start, pos_ - start);
      if (op.empty()) return Unexpected();
      const std::optional<ast::CompareOp> compare = CompareOpFromText(op);
      if (!compare) return errors::New(fmt::format("unrecognized filter operator {}", op));
      filter->op = *compare;
      SkipSpace();
      if (Peek() == ')') {
        return errors::New(fmt::format("missing right operand of {} in filter", op));
      }
      TARVIX_RETURN_IF_ERROR(ParseOperand(filter->right));
      SkipSpace();
      if (Peek() != ')') return Unexpected();
    }
    ++pos_;
    SkipSpace();
    if (Peek() != ']') return AtLineEnd() ? Unexpected() : errors::New("expected ] after filter");
    ++pos_;
    step.filter = std::move(filter);
    return Error();
  }

  // A string in single or double quotes with backslash escapes.
  Error ParseQuoted(std::string& out) {
    // pos_ must be at the opening quote, which also decides the closing one; the other kind of
    // quote is ordinary text inside.
    const char quote = s_[pos_++];
    for (;;) {
      if (AtLineEnd()) return errors::New("unterminated quoted string");
      const char c = s_[pos_++];
      if (c == quote) return Error();
      if (c != '\\') {
        out += c;
        continue;
      }
      if (AtLineEnd()) return errors::New("unterminated quoted string");
      TARVIX_RETURN_IF_ERROR(ParseEscape(out));
    }
  }

  // The escape after a backslash: \a \b \f \n \r \t \v \\ \' \", \xHH,
  // three octal digits, \uHHHH and \UHHHHHHHH.
  Error ParseEscape(std::string& out) {
    const char c = s_[pos_++];
    switch (c) {
      case 'a': out += '\a'; return Error();
      case 'b': out += '\b'; return Error();
      case 'f': out += '\f'; return Error();
      case 'n': out += '\n'; return Error();
      case 'r': out += '\r'; return Error();
      case 't': out += '\t'; return Error();
      case 'v': out += '\v'; return Error();
      case '\\':
      case '\'':
      case '"': out += c; return Error();
      default: break;
    }
    const Error invalid =
        errors::New(fmt::format("invalid escape sequence \\{} in quoted string", c));
    size_t digits = 0;
    int base = 16;
    if (c == 'x') {
      digits = 2;
    } else if (c == 'u') {
      digits = 4;
    } else if (c == 'U') {
      digits = 8;
    } else if (c >= '0' && c <= '7') {
      // The character already read is the first octal digit, so it is given back. \101 then reads
      // 1, 0, 1 as 64 + 0 + 1 = 65.
      digits = 3, base = 8;
      --pos_;
    } else {
      return invalid;
    }
    uint32_t value = 0;
    for (size_t i = 0; i < digits; ++i) {
      const int d = Peek();
      const bool ok = base == 8 ? (d >= '0' && d <= '7') : IsHex(d);
      if (!ok) return invalid;
      value = value * base + HexValue(static_cast<char>(d));
      ++pos_;
    }
    if (c == 'x' || base == 8) {
      // Two hex digits cannot exceed this, but three octal ones can: \400 is 256. The value is
      // added as a raw byte, so \xC3\xA9 spells one UTF-8 character.
      if (value > 0xFF) return invalid;
      out += static_cast<char>(value);
    } else {
      // Surrogates are refused even in pairs; a character above U+FFFF has to be written with \U
      // and eight digits.
      if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return invalid;
      AppendUtf8(out, value);
    }
    return Error();
  }

  // [+-]digits[.digits][(e|E)[+-]digits], as an integer when it has neither
  // fraction nor exponent and fits.
  Error ParseNumber(json& out) {
    const size_t start = pos_;
    // Takes more than a number may contain, so that the error can quote the whole of 1.2.3 and not
    // just a part.
    while (IsDigit(Peek()) || Peek() == '.' || Peek() == 'e' || Peek() == 'E' || Peek() == '+' ||
           Peek() == '-') {
      ++pos_;
    }
    const std::string_view text = s_.substr(start, pos_ - start);
    const Error invalid = errors::New(fmt::format("cannot parse number {}", text));
    size_t i = 0;
    auto digits = [&] {
      const size_t from = i;
      while (i < text.size() && IsDigit(text[i])) ++i;
      return i > from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return invalid;
    bool integral = true;
    if (i < text.size() && text[i] == '.') {
      ++i;
      integral = false;
      if (!digits()) return invalid;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
      ++i;
      integral = false;
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
      if (!digits()) return invalid;
    }
    if (i != text.size()) return invalid;
    // text is not empty here, since digits() found at least one. from_chars would refuse the plus.
    const std::string_view body = text.front() == '+' ? text.substr(1) : text;
    const char* first = body.data();
    const char* last = body.data() + body.size();
    if (integral) {
      // Tries signed, then unsigned, then double. 12345678901234567890 is above the signed limit
      // but fits unsigned and stays exact; an integer too large for both, or too far below zero,
      // becomes a double and may lose digits.
      int64_t signed_value = 0;
      if (std::from_chars(first, last, signed_value).ec == std::errc()) {
        out = signed_value;
        return Error();
      }
      uint64_t unsigned_value = 0;
      if (std::from_chars(first, last, unsigned_value).ec == std::errc()) {
        out = unsigned_value;
        return Error();
      }
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // A value out of range for a double, such as 1e999, is an error rather than infinity.
    if (ec != std::errc() || end != last) return invalid;
    out = value;
    return Error();
  }

  // Sets what a line end means for the span of a construct.
  class LineEndMeaning {
   public:
    LineEndMeaning(Parser* p, const char* message) : p_(p), saved_(p->eol_message_) {
      p->eol_message_ = message;
    }
    // Runs on each return path, errors included. With nested filters the inner guard restores the
    // outer one's message; a copied guard would restore a second time, hence the deleted copies.
    ~LineEndMeaning() { p_->eol_message_ = saved_; }
    LineEndMeaning(const LineEndMeaning&) = delete;
    LineEndMeaning& operator=(const LineEndMeaning&) = delete;

   private:
    Parser* p_;
    const char* saved_;
  };

  std::string_view s_;
  // Stays at or below s_.size(): it moves past a character only after a check that one is there.
  size_t pos_ = 0;
  // What a line end or the end of the text means where it cuts a construct.
  const char* eol_message_ = "unclosed action";
};

}  // namespace

// Each call has a parser of its own, so nothing carries over between templates.
Result<ast::Program> ParseProgram(std::string_view text) { return Parser(text).Run(); }

}  // namespace tarvix::jsonpath
