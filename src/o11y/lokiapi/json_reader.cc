/*
 * Parses JSON by moving one offset, pos_, over the buffer, while depth_ counts the containers that
 * Obj and Arr have open. Those two walk a container through objStart and objNext or arrStart and
 * arrNext, and their callbacks come back to the value methods here. A value method skips leading
 * white space and on success leaves pos_ just past its value; what follows is left for the next
 * read or for AtEnd. badByte builds its message from pos_, so code has to move pos_ to the
 * offending byte before asking for the error.
 */
#include "o11y/lokiapi/json_reader.h"

#include <fmt/format.h>

#include <charconv>
#include <vector>

#include "o11y/lokiapi/quote.h"

namespace tarvix::lokiapi {
namespace {

// The four white-space bytes of JSON and no others; a form feed, for one, is an unexpected byte.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Gives 0 to 15 in either letter case, or -1 for a byte that is not a hex digit.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes one code point in one to four bytes: the first byte carries the length and the top bits,
// each later one six more bits. 0x20AC becomes E2 82 AC. Surrogates must be resolved before the
// call, as they are not checked here.
void appendUTF8(std::string& out, char32_t r) {
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xc0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3f));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xe0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (r & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (r & 0x3f));
  }
}

errors::Error unexpectedEOF() { return errors::New("unexpected EOF"); }

}  // namespace

std::string_view JsonKindName(JsonKind kind) {
  switch (kind) {
    case JsonKind::String: return "string";
    case JsonKind::Number: return "number";
    case JsonKind::Null: return "null";
    case JsonKind::Bool: return "bool";
    case JsonKind::Array: return "array";
    case JsonKind::Object: return "object";
    case JsonKind::Invalid: break;
  }
  // Reached for Invalid and for a value outside the enumeration.
  return "invalid";
}

void JsonReader::skipSpace() {
  while (pos_ < data_.size() && isSpace(data_[pos_])) ++pos_;
}

// At the end of the data there is no byte to name, so callers can use this for both a wrong byte
// and a missing one.
errors::Error JsonReader::badByte() const {
  if (pos_ >= data_.size()) return unexpectedEOF();
  unsigned char c = static_cast<unsigned char>(data_[pos_]);
  return errors::New(fmt::format("unexpected byte {} {} at {}", c, QuoteByte(c), pos_));
}

errors::Error JsonReader::enter() {
  // The 10000th open container passes and the next one fails. Obj and Arr lower the count again
  // once the closing bracket is read.
  if (++depth_ > kMaxDepth) return errors::New("depth: maximum");
  return errors::Error();
}

// Judges by the first byte alone, so Number or Bool does not promise that the value is well
// formed. White space before it is consumed; the value is not. The end of the data gives Invalid.
JsonKind JsonReader::Next() {
  skipSpace();
  if (pos_ >= data_.size()) return JsonKind::Invalid;
  char c = data_[pos_];
  switch (c) {
    case '"': return JsonKind::String;
    case 'n': return JsonKind::Null;
    case 't': case 'f': return JsonKind::Bool;
    case '[': return JsonKind::Array;
    case '{': return JsonKind::Object;
    default: return c == '-' || isDigit(c) ? JsonKind::Number : JsonKind::Invalid;
  }
}

bool JsonReader::AtEnd() {
  skipSpace();
  return pos_ >= data_.size();
}

// Decodes a quoted string into out. Stretches without escapes are copied in one piece, then the
// loop deals with the byte that stopped the run. After a failure out may hold the part read so
// far.
errors::Error JsonReader::readString(std::string* out) {
  skipSpace();
  if (pos_ >= data_.size() || data_[pos_] != '"') return badByte();
  ++pos_;
  if (out) out->clear();
  while (true) {
    size_t start = pos_;
    while (pos_ < data_.size()) {
      // Unsigned, because where char is signed the bytes of UTF-8 sequences would be negative and
      // pass for control characters below 0x20.
      unsigned char c = static_cast<unsigned char>(data_[pos_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++pos_;
    }
    if (out) out->append(data_.data() + start, pos_ - start);
    if (pos_ >= data_.size()) return unexpectedEOF();
    char c = data_[pos_];
    if (c == '"') {
      ++pos_;
      return errors::Error();
    }
    if (c != '\\') return badByte();  // a raw control character
    ++pos_;
    if (pos_ >= data_.size()) return unexpectedEOF();
    char e = data_[pos_];
    char plain = 0;
    switch (e) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u': break;
      default: return badByte();
    }
    ++pos_;
    if (plain) {
      if (out) *out += plain;
      continue;
    }
    auto hex4 = [&](char32_t* r) -> errors::Error {
      char32_t v = 0;
      for (int i = 0; i < 4; ++i) {
        if (pos_ >= data_.size()) return unexpectedEOF();
        int h = hexValue(data_[pos_]);
        if (h < 0) return badByte();
        v = (v << 4) | static_cast<char32_t>(h);
        ++pos_;
      }
      *r = v;
      return errors::Error();
    };
    char32_t r = 0;
    if (errors::Error err = hex4(&r)) return err;
    if (r >= 0xd800 && r < 0xdc00) {
      // A high surrogate makes a pair with a following \uDC00-\uDFFF; alone
      // it stands for the replacement character.
      char32_t low = 0;
      if (pos_ + 1 < data_.size() && data_[pos_] == '\\' && data_[pos_ + 1] == 'u') {
        // Remembered so that an escape that turns out not to be a low surrogate can be read again
        // on its own.
        size_t save = pos_;
        pos_ += 2;
        if (errors::Error err = hex4(&low)) return err;
        if (low >= 0xdc00 && low < 0xe000) {
          r = 0x10000 + ((r - 0xd800) << 10) + (low - 0xdc00);
        } else {
          r = 0xfffd;
          pos_ = save;
        }
      } else {
        r = 0xfffd;
      }
    } else if (r >= 0xdc00 && r < 0xe000) {
      // A low surrogate with no high one before it cannot be encoded either.
      r = 0xfffd;
    }
    if (out) appendUTF8(*out, r);
  }
}

errors::Error JsonReader::Str(std::string& out) { return readString(&out); }

// pos_ moves with each matching byte, so the error names the first one that differs: "nul1" fails
// at offset 3. The byte after the word is not looked at.
errors::Error JsonReader::literal(std::string_view word) {
  skipSpace();
  for (char c : word) {
    if (pos_ >= data_.size() || data_[pos_] != c) return badByte();
    ++pos_;
  }
  return errors::Error();
}

errors::Error JsonReader::Bool(bool& out) {
  skipSpace();
  if (pos_ < data_.size() && data_[pos_] == 't') {
    if (errors::Error err = literal("true")) return err;
    out = true;
    return errors::Error();
  }
  if (pos_ < data_.size() && data_[pos_] == 'f') {
    if (errors::Error err = literal("false")) return err;
    out = false;
    return errors::Error();
  }
  return badByte();
}

errors::Error JsonReader::Null() { return literal("null"); }

// Checks the number grammar and reports where the number ends. On success pos_ stays at the first
// byte of the number, which Float64 needs to cut out the text; on failure it moves to the byte
// that broke the grammar.
errors::Error JsonReader::numberSpan(size_t* end) {
  skipSpace();
  size_t p = pos_;
  // Past the end this yields a zero byte, which matches none of the tests below, so they need no
  // bounds checks.
  auto at = [&](size_t i) { return i < data_.size() ? data_[i] : '\0'; };
  auto fail = [&](size_t i) {
    pos_ = i;
    return badByte();
  };
  if (at(p) == '-') ++p;
  // A leading zero stands alone: for "01" the span ends after the 0, and the 1 is left for the
  // next read to reject.
  if (at(p) == '0') {
    ++p;
  } else if (isDigit(at(p))) {
    while (isDigit(at(p))) ++p;
  } else {
    return fail(p);
  }
  if (at(p) == '.') {
    ++p;
    if (!isDigit(at(p))) return fail(p);
    while (isDigit(at(p))) ++p;
  }
  if (at(p) == 'e' || at(p) == 'E') {
    ++p;
    if (at(p) == '+' || at(p) == '-') ++p;
    if (!isDigit(at(p))) return fail(p);
    while (isDigit(at(p))) ++p;
  }
  *end = p;
  return errors::Error();
}

errors::Error JsonReader::Float64(double& out) {
  size_t end = 0;
  // The grammar is checked first because from_chars alone would also take forms that JSON does not
  // allow, such as "inf" or ".5".
  if (errors::Error err = numberSpan(&end)) return err;
  std::string_view text = data_.substr(pos_, end - pos_);
  double v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // Too small to hold reads as zero; too large is an error.
    size_t e = text.find_first_of("eE");
    std::string_view mantissa = text.substr(0, e);
    bool tiny = (e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-') ||
                mantissa.find_first_of("123456789") > mantissa.find('.');
    if (!tiny) return errors::New(fmt::format("number {} out of range", text));
    // The sign is kept: "-1e-400" reads as negative zero.
    v = text[0] == '-' ? -0.0 : 0.0;
  } else if (ec != std::errc() || ptr != text.data() + text.size()) {
    return errors::New(fmt::format("invalid number {}", text));
  }
  pos_ = end;
  out = v;
  return errors::Error();
}

// The digits of an integer at pos_ (after any sign), at most limit.
errors::Error JsonReader::digits(uint64_t limit, std::string_view type, uint64_t* out) {
  size_t p = pos_;
  if (p >= data_.size() || !isDigit(data_[p])) return badByte();
  uint64_t v = 0;
  while (p < data_.size() && isDigit(data_[p])) {
    // A second digit after a leading 0 is refused, with pos_ moved onto that digit for the
    // message.
    if (p > pos_ && data_[pos_] == '0') {
      pos_ = p;
      return errors::Wrap(badByte(), "digit after leading zero");
    }
    unsigned d = static_cast<unsigned>(data_[p] - '0');
    // Tests v * 10 + d against the limit without computing it, since it could wrap around. For the
    // int64 limit 9223372036854775807 and v = 922337203685477580, a last digit of 7 passes and 8
    // overflows.
    if (v > (limit - d) / 10) return errors::New(std::string(type) + " overflow");
    v = v * 10 + d;
    ++p;
  }
  // 1.0 and 1e3 are refused as integers even though their values are whole.
  if (p < data_.size() && (data_[p] == '.' || data_[p] == 'e' || data_[p] == 'E')) {
    pos_ = p;
    return errors::Wrap(badByte(), "unexpected floating point character");
  }
  pos_ = p;
  *out = v;
  return errors::Error();
}

errors::Error JsonReader::Int64(int64_t& out) {
  skipSpace();
  bool neg = pos_ < data_.size() && data_[pos_] == '-';
  if (neg) ++pos_;
  uint64_t v = 0;
  // The negative range reaches one further than the positive one, so the limit is raised by one
  // after a minus sign.
  if (errors::Error err = digits(neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX), "int64", &v)) return err;
  // Negated while still unsigned, since the magnitude of INT64_MIN does not fit in an int64_t.
  out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return errors::Error();
}

errors::Error JsonReader::UInt64(uint64_t& out) {
  skipSpace();
  return digits(UINT64_MAX, "uint64", &out);
}

errors::Error JsonReader::ParseUInt64(std::string_view text, uint64_t& out) {
  JsonReader r(text);
  // UInt64 would skip leading white space, so the first byte is checked here: " 7" fails at offset
  // 0, and empty text gives unexpected EOF.
  if (text.empty() || !isDigit(text[0])) return r.badByte();
  if (errors::Error err = r.UInt64(out)) return err;
  // The whole text has to be the number: "7 " fails at offset 1.
  if (r.pos_ != text.size()) return r.badByte();
  return errors::Error();
}

errors::Error JsonReader::objStart() {
  skipSpace();
  if (pos_ >= data_.size() || data_[pos_] != '{') return errors::Wrap(badByte(), "\"{\" expected");
  ++pos_;
  return enter();
}

errors::Error JsonReader::objNext(bool first, bool* done, std::string_view* key, std::string& scratch) {
  skipSpace();
  if (pos_ >= data_.size()) return errors::Wrap(unexpectedEOF(), "\"}\" expected");
  char c = data_[pos_];
  // The closing brace is accepted only here, before any comma is taken. In {"a":1,} the comma is
  // consumed and the brace at offset 7 then fails as a field name.
  if (c == '}') {
    ++pos_;
    *done = true;
    return errors::Error();
  }
  if (first) {
    if (c != '"') return errors::Wrap(badByte(), "'\"' or \"}\" expected");
  } else {
    if (c != ',') return errors::Wrap(badByte(), "\",\" or \"}\" expected");
    ++pos_;
    skipSpace();
  }
  // A key without escapes is handed out in place.
  size_t start = pos_ + 1;
  if (errors::Error err = readString(&scratch)) return errors::Wrap(err, "field name");
  // Every escape is longer in the source than in its decoded form, so equal sizes mean that the
  // key has none. Otherwise the key points into scratch, which the next member overwrites.
  std::string_view raw = data_.substr(start, pos_ - 1 - start);
  *key = raw.size() == scratch.size() ? raw : std::string_view(scratch);
  skipSpace();
  if (pos_ >= data_.size() || data_[pos_] != ':') return errors::Wrap(badByte(), "\":\" expected");
  ++pos_;
  return errors::Error();
}

errors::Error JsonReader::arrStart() {
  skipSpace();
  if (pos_ >= data_.size() || data_[pos_] != '[') return errors::Wrap(badByte(), "\"[\" expected");
  ++pos_;
  return enter();
}

errors::Error JsonReader::arrNext(bool first, bool* done) {
  skipSpace();
  if (pos_ >= data_.size()) return errors::Wrap(unexpectedEOF(), "\"]\" expected");
  char c = data_[pos_];
  if (c == ']') {
    ++pos_;
    *done = true;
    return errors::Error();
  }
  if (first) {
    // Gives the first position an error that mentions the closing bracket, before the callback
    // sees the byte.
    if (Next() == JsonKind::Invalid) return errors::Wrap(badByte(), "value or \"]\" expected");
    return errors::Error();
  }
  if (c != ',') return errors::Wrap(badByte(), "\",\" or \"]\" expected");
  // What follows the comma is left to the element callback, so in [1,] it is the value method that
  // rejects the bracket.
  ++pos_;
  return errors::Error();
}

errors::Error JsonReader::Skip() {
  // Iterative, so that deep nesting costs no stack.
  std::vector<char> open;
  auto key = [&]() -> errors::Error {
    skipSpace();
    if (pos_ >= data_.size() || data_[pos_] != '"') return errors::Wrap(badByte(), "field name");
    if (errors::Error err = readString(nullptr)) return errors::Wrap(err, "field name");
    skipSpace();
    if (pos_ >= data_.size() || data_[pos_] != ':') return errors::Wrap(badByte(), "\":\" expected");
    ++pos_;
    return errors::Error();
  };
  // The stack of open brackets, innermost last, takes the place of recursion. Each round reads the
  // start of one value; the inner loop then closes finished containers and stops at the next
  // comma.
  while (true) {
    // A value is expected here.
    skipSpace();
    if (pos_ >= data_.size()) return unexpectedEOF();
    char c = data_[pos_];
    if (c == '{' || c == '[') {
      ++pos_;
      // The same limit as in enter: depth_ counts the containers opened outside this call and the
      // stack those opened within it.
      if (depth_ + static_cast<int>(open.size()) + 1 > kMaxDepth) return errors::New("depth: maximum");
      open.push_back(c);
      skipSpace();
      char close = c == '{' ? '}' : ']';
      // An empty container is a complete value, so it is popped at once and falls through to the
      // inner loop; a non-empty one goes back to read its first value.
      if (pos_ < data_.size() && data_[pos_] == close) {
        ++pos_;
        open.pop_back();
      } else if (c == '{') {
        if (pos_ >= data_.size() || data_[pos_] != '"') return errors::Wrap(badByte(), "'\"' or \"}\" expected");
        if (errors::Error err = key()) return err;
        continue;
      } else {
        continue;
      }
    } else if (c == '"') {
      if (errors::Error err = readString(nullptr)) return err;
    } else if (c == 't') {
      if (errors::Error err = literal("true")) return err;
    } else if (c == 'f') {
      if (errors::Error err = literal("false")) return err;
    } else if (c == 'n') {
      if (errors::Error err = literal("null")) return err;
    } else {
      size_t end = 0;
      if (errors::Error err = numberSpan(&end)) return err;
      pos_ = end;
    }
    // After a value: close containers or move to the next member/element.
    while (true) {
      // A closed container is itself a finished value, so the loop goes round again: in [[1]] the
      // first ] pops the inner array, the second the outer one, and the empty stack ends the skip.
      if (open.empty()) return errors::Error();
      skipSpace();
      if (pos_ >= data_.size()) return unexpectedEOF();
      char d = data_[pos_];
      char top = open.back();
      if (d == (top == '{' ? '}' : ']')) {
        ++pos_;
        open.pop_back();
        continue;
      }
      if (d != ',') {
        return errors::Wrap(badByte(), top == '{' ? "\",\" or \"}\" expected" : "\",\" or \"]\" expected");
      }
      ++pos_;
      // In an object the next key and its colon are consumed here, so the outer loop always starts
      // at a value.
      if (top == '{') {
        if (errors::Error err = key()) return err;
      }
      break;
    }
  }
}

}  // namespace tarvix::lokiapi
