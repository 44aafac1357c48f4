/*
 * Turns one JSON text into handler calls in a single forward pass. Read builds a Reader, whose Run
 * alternates between Value, Member and Close; these move the shared offset pos_ forward, while
 * open_ tells which bracket, comma or key may come next. The first error, from the grammar or from
 * the handler, ends the run at once, so a handler may already have received part of a text that is
 * then refused. Lines are counted in SkipSpace alone, which is enough because String refuses raw
 * line breaks.
 */
#include "base/jsontext/reader.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "base/text/key_path.h"
#include "base/text/utf8.h"

namespace tarvix::jsontext {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Walks the text once, without recursion, keeping the open containers on a
// stack of its own: how deep a document nests costs no call stack.
class Reader {
 public:
  // Text, handler and options are not copied, so all three must outlive the reader; Read builds
  // and runs it within one expression.
  Reader(std::string_view text, Handler& handler, const ReadOptions& options)
      : text_(text), h_(handler), options_(options) {
    if (text_.starts_with(kByteOrderMark)) {
      pos_ = kByteOrderMark.size();
      // Moving the line start along with pos_ gives the first character after the mark column 1,
      // while its offset is 3.
      lineStart_ = pos_;
    }
  }

  // Each outer round reads one value, then the inner loop closes as many containers as end there.
  // In "[[1],2]" two rounds open arrays and a third reads 1; the inner loop closes one array,
  // takes the comma and breaks for 2, then closes the other and leaves through End.
  Error Run() {
    SkipSpace();
    std::string_view expected = "a value";
    for (;;) {
      bool opened = false;
      TARVIX_RETURN_IF_ERROR(Value(expected, opened));
      expected = "a value";
      if (opened) {
        SkipSpace();
        const bool object = open_.back() == '{';
        // Only right after an opening bracket may the closing one stand in place of a value or
        // key. After a comma the loop goes on to the next value, so "[1,]" fails with "expected a
        // value, found ']'".
        if (pos_ >= text_.size() || text_[pos_] != (object ? '}' : ']')) {
          if (object) TARVIX_RETURN_IF_ERROR(Member(true));
          continue;
        }
        TARVIX_RETURN_IF_ERROR(Close());
      }
      // After a value: a separator, or the end of its container.
      for (;;) {
        // An empty stack means that the value just finished was the outermost one.
        if (open_.empty()) return End();
        SkipSpace();
        const bool object = open_.back() == '{';
        if (pos_ < text_.size() && text_[pos_] == (object ? '}' : ']')) {
          TARVIX_RETURN_IF_ERROR(Close());
          continue;
        }
        if (pos_ >= text_.size() || text_[pos_] != ',') return Unexpected(object ? "',' or '}'" : "',' or ']'");
        ++pos_;
        SkipSpace();
        if (object) TARVIX_RETURN_IF_ERROR(Member(false));
        break;
      }
    }
  }

 private:
  Place Here() const { return Place{pos_, line_, static_cast<int>(pos_ - lineStart_) + 1}; }

  Error End() {
    // With firstValue, "{} x" is accepted and the x is never looked at; without it only white
    // space may follow.
    if (options_.firstValue) return nullptr;
    SkipSpace();
    if (pos_ < text_.size()) return Unexpected("the end of the text");
    return nullptr;
  }

  // What stands at the reader's place, in words that quote none of the text
  // but a single punctuation character.
  std::string Found() const {
    if (pos_ >= text_.size()) return "the end of the text";
    const char c = text_[pos_];
    switch (c) {
      case '{':
      case '}':
      case '[':
      case ']':
      case ':':
      case ',':
        return fmt::format("'{}'", c);
      case '"':
        return "a string";
      case '\'':
        return "a single quote (JSON strings take double quotes)";
      default:
        break;
    }
    if (c == '-' || isDigit(c)) return "a number";
    // Literals come before the word test, since their letters are word characters too.
    if (const std::string_view literal = Literal(); !literal.empty()) return std::string(literal);
    if (IsWordChar(pos_)) return "a word without quotes";
    return "a character that no JSON value starts with";
  }

  // The literal (true, false, null) that stands whole at the reader's place.
  std::string_view Literal() const {
    for (std::string_view literal : {"true", "false", "null"}) {
      // The character after the literal must not continue a word: "nullable" is not null with a
      // rest, but is reported as a word without quotes.
      if (text_.substr(pos_).starts_with(literal) && !IsWordChar(pos_ + literal.size())) return literal;
    }
    return {};
  }

  bool IsWordChar(size_t at) const {
    if (at >= text_.size()) return false;
    // Where char is signed, a byte above 0x7F would be negative and fail the comparison with 0x80.
    const unsigned char c = static_cast<unsigned char>(text_[at]);
    return c >= 0x80 || c == '_' || c == '.' || c == '+' || c == '-' || isDigit(static_cast<char>(c)) ||
           (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }

  Error Unexpected(std::string_view expected) const {
    return FaultAt(Here(), fmt::format("expected {}, found {}", expected, Found()));
  }

  void SkipSpace() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // The '\r' of a "\r\n" pair is skipped as plain space and its '\n' counts the line, so the
      // pair is one break. A '\r' on its own, also as the last character, is a break itself.
      if (c == '\n' || (c == '\r' && (pos_ + 1 == text_.size() || text_[pos_ + 1] != '\n'))) {
        ++line_;
        lineStart_ = ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else {
        return;
      }
    }
  }

  // A value at the reader's place; opened: it is a container, whose opening
  // bracket has been read.
  Error Value(std::string_view expected, bool& opened) {
    // Taken before pos_ moves, so the handler gets the start of the value here and its end from
    // pos_.
    const Place at = Here();
    if (pos_ >= text_.size()) return Unexpected(expected);
    const char c = text_[pos_];
    if (c == '{' || c == '[') {
      // The size is tested before the push: with maxDepth 2 the third open bracket is refused, and
      // the handler never hears of it. A negative limit counts as 0, which still admits a lone
      // scalar; cast directly, -1 would become a huge limit.
      if (open_.size() >= static_cast<size_t>(std::max(options_.maxDepth, 0))) {
        return FaultAt(at, text::kNestsTooDeeply);
      }
      TARVIX_RETURN_IF_ERROR(c == '{' ? h_.BeginObject(at) : h_.BeginArray(at));
      open_.push_back(c);
      ++pos_;
      opened = true;
      return nullptr;
    }
    if (c == '"') {
      std::string s;
      TARVIX_RETURN_IF_ERROR(String(s));
      return h_.Scalar(at, pos_, ScalarKind::kString, std::move(s));
    }
    if (c == '-' || isDigit(c)) return Number(at);
    const std::string_view literal = Literal();
    if (literal.empty()) return Unexpected(expected);
    pos_ += literal.size();
    const ScalarKind kind =
        literal == "true" ? ScalarKind::kTrue : (literal == "false" ? ScalarKind::kFalse : ScalarKind::kNull);
    return h_.Scalar(at, pos_, kind, std::string());
  }

  // A member's key and its colon, the value to follow.
  Error Member(bool first) {
    if (pos_ >= text_.size() || text_[pos_] != '"') return Unexpected(first ? "a string or '}'" : "a string");
    const Place at = Here();
    std::string key;
    TARVIX_RETURN_IF_ERROR(String(key));
    // Repeated keys are not looked for; each goes to the handler as it comes.
    TARVIX_RETURN_IF_ERROR(h_.Key(at, std::move(key)));
    SkipSpace();
    if (pos_ >= text_.size() || text_[pos_] != ':') return Unexpected("':'");
    ++pos_;
    SkipSpace();
    return nullptr;
  }

  // The caller has already matched the bracket at pos_ with the top of open_, so neither is
  // checked again.
  Error Close() {
    const char kind = open_.back();
    open_.pop_back();
    ++pos_;
    return kind == '{' ? h_.EndObject(pos_) : h_.EndArray(pos_);
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, kept as written.
  Error Number(const Place& at) {
    const size_t start = pos_;
    auto digits = [&] {
      const size_t from = pos_;
      while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
      return pos_ - from;
    };
    auto invalid = [&](std::string_view why) { return FaultAt(at, fmt::format("invalid number: {}", why)); };
    if (text_[pos_] == '-') ++pos_;
    // A leading 0 must be the whole integer part: "0", "-0" and "0.5" pass, "01" does not.
    if (pos_ < text_.size() && text_[pos_] == '0') {
      ++pos_;
      if (pos_ < text_.size() && isDigit(text_[pos_])) return invalid("a number does not start with 0");
    } else if (digits() == 0) {
      // Value calls this only at '-' or a digit, so a missing digit here means that the number
      // began with '-'.
      return invalid("a digit must follow '-'");
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (digits() == 0) return invalid("a digit must follow '.'");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (digits() == 0) return invalid("a digit must follow the exponent's 'e'");
    }
    // Catches "12px" and "1.2.3" as one bad number, before the separator check sees their tails.
    if (IsWordChar(pos_)) return invalid("it runs on into other characters");
    return h_.Scalar(at, pos_, ScalarKind::kNumber, std::string(text_.substr(start, pos_ - start)));
  }

  // Four hex digits at pos_, or -1.
  int32_t Hex4() const {
    // Leaves pos_ where it is; the caller steps over the digits once the result is known to be
    // good.
    if (pos_ + 4 > text_.size()) return -1;
    int32_t v = 0;
    for (size_t i = pos_; i < pos_ + 4; ++i) {
      const char c = text_[i];
      v <<= 4;
      if (isDigit(c)) {
        v |= c - '0';
      } else if (c >= 'a' && c <= 'f') {
        v |= c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        v |= c - 'A' + 10;
      } else {
        return -1;
      }
    }
    return v;
  }

  // The string at pos_ (its opening quote), unescaped.
  Error String(std::string& out) {
    const Place start = Here();
    ++pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return nullptr;
      }
      if (static_cast<unsigned char>(c) < 0x20) {
        return FaultAt(Here(), "a control character (a line break, a tab) must be escaped inside a string");
      }
      if (static_cast<unsigned char>(c) >= 0x80) {
        const text::DecodedRune r = text::DecodeRune(text_.substr(pos_));
        // The size tells a decoding failure from the same rune properly written in the text, which
        // takes more than one byte and is kept.
        if (r.rune == text::kRuneError && r.size <= 1) return FaultAt(Here(), "invalid UTF-8 in a string");
        out.append(text_.substr(pos_, r.size));
        pos_ += r.size;
        continue;
      }
      if (c != '\\') {
        out += c;
        ++pos_;
        continue;
      }
      const Place escape = Here();
      // A backslash as the last character leaves the while loop, and is reported as a missing
      // closing quote.
      if (++pos_ >= text_.size()) break;
      switch (text_[pos_++]) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          int32_t unit = Hex4();
          if (unit < 0) return FaultAt(escape, "\\u must be followed by four hex digits");
          pos_ += 4;
          uint32_t cp = static_cast<uint32_t>(unit);
          if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return FaultAt(escape, "the escape is the second half of a surrogate pair without the first");
          }
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            const int32_t low = text_.substr(pos_).starts_with("\\u") ? (pos_ += 2, Hex4()) : -1;
            if (low < 0xDC00 || low > 0xDFFF) {
              return FaultAt(escape, "the escape is the first half of a surrogate pair without the second");
            }
            pos_ += 4;
            // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00);
          }
          text::AppendRune(out, static_cast<char32_t>(cp));
          break;
        }
        default:
          return FaultAt(escape, "invalid escape in a string");
      }
    }
    return FaultAt(start, "the string that starts here has no closing quote");
  }

  std::string_view text_;
  Handler& h_;
  const ReadOptions& options_;
  size_t pos_ = 0;
  // Offset of the current line's first byte, from which Here derives the column.
  size_t lineStart_ = 0;
  int line_ = 1;
  std::vector<char> open_;  // '{' or '[' of every container open
};

}  // namespace

Error FaultAt(const Place& at, std::string_view what) { return text::FaultAt({at.line, at.column}, what); }

Error Read(std::string_view text, Handler& handler, const ReadOptions& options) {
  return Reader(text, handler, options).Run();
}

}  // namespace tarvix::jsontext
