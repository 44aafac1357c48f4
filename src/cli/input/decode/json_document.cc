// The strict JSON reader of request documents. It keeps where every value
// and key stands, so that later refusals can name the place, and says what it
// expected and what it found in words of its own: the text it refuses may
// hold a secret, so it quotes none of it.
#include <fmt/format.h>
#include <google/protobuf/descriptor.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/utf8.h"
#include "cli/input/decode/doc_node.h"
#include "cli/input/decode/shape.h"

namespace tarvix::inputdecode {
namespace {

constexpr std::string_view kJSONByteOrderMark = "\xEF\xBB\xBF";

bool IsJSONDigit(char c) { return c >= '0' && c <= '9'; }

class JSONReader {
 public:
  JSONReader(std::string_view text, const google::protobuf::Descriptor* type)
      : text_(text), rootMembers_(DocumentMembers(type)) {
    // Columns begin after a byte order mark, as the other readers count them.
    if (text_.starts_with(kJSONByteOrderMark)) {
      pos_ = kJSONByteOrderMark.size();
      lineStart_ = pos_;
    }
  }

  Result<DocNode> Document() {
    DocNode root;
    SkipSpace();
    // A list where an object must stand is refused before it is read: a
    // long one would be held whole only to be refused.
    if (rootMembers_.kind == Members::kMessage && pos_ < text_.size() && text_[pos_] == '[') {
      return errors::New(fmt::format("expected an object, found a list at line {}, column {}", line_, Column()));
    }
    TARVIX_RETURN_IF_ERROR(Value(root, 0, "a value", Slot(), true));
    SkipSpace();
    if (pos_ < text_.size()) return Unexpected("the end of the text");
    return root;
  }

 private:
  int Column() const { return static_cast<int>(pos_ - lineStart_) + 1; }

  Error At(int line, int column, std::string_view what) const {
    return errors::New(fmt::format("line {}, column {}: {}", line, column, what));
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
    if (c == '-' || IsJSONDigit(c)) return "a number";
    for (std::string_view literal : {"true", "false", "null"}) {
      if (text_.substr(pos_).starts_with(literal) && !IsWordChar(pos_ + literal.size())) {
        return std::string(literal);
      }
    }
    if (IsWordChar(pos_)) return "a word without quotes";
    return "a character that no JSON value starts with";
  }

  bool IsWordChar(size_t at) const {
    if (at >= text_.size()) return false;
    const unsigned char c = static_cast<unsigned char>(text_[at]);
    return c >= 0x80 || c == '_' || c == '.' || c == '+' || c == '-' || IsJSONDigit(static_cast<char>(c)) ||
           (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }

  Error Unexpected(std::string_view expected) const {
    return At(line_, Column(), fmt::format("expected {}, found {}", expected, Found()));
  }

  void SkipSpace() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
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

  void Mark(DocNode& n) const {
    n.line = line_;
    n.column = Column();
  }

  // The value at pos_ into out, which the converter reads at slot. With
  // keep off, or for a container the converter refuses whole, the members
  // are read as strictly but not kept.
  Error Value(DocNode& out, int depth, std::string_view expected, const Slot& slot, bool keep) {
    Mark(out);
    if (pos_ >= text_.size()) return Unexpected(expected);
    const char c = text_[pos_];
    if (c == '{' || c == '[') {
      if (depth >= kMaxDocumentDepth) return At(line_, Column(), "the document nests too deeply");
      Members members;
      if (keep && RefusedWhole(slot, c == '[', members)) keep = false;
      if (depth == 0) members = rootMembers_;
      return c == '{' ? Object(out, depth + 1, members, keep) : Array(out, depth + 1, members, keep);
    }
    if (c == '"') {
      out.kind = DocNode::Kind::kScalar;
      out.quoted = true;
      return String(out.text);
    }
    if (c == '-' || IsJSONDigit(c)) return Number(out);
    for (std::string_view literal : {"true", "false", "null"}) {
      if (text_.substr(pos_).starts_with(literal) && !IsWordChar(pos_ + literal.size())) {
        out.kind = literal == "null" ? DocNode::Kind::kNull : DocNode::Kind::kScalar;
        if (literal != "null") out.text = literal;
        pos_ += literal.size();
        return nullptr;
      }
    }
    return Unexpected(expected);
  }

  Error Object(DocNode& out, int depth, const Members& members, bool keep) {
    out.kind = DocNode::Kind::kMapping;
    ++pos_;
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return nullptr;
    }
    DocNode scratchKey;
    DocNode scratchValue;
    for (bool first = true;; first = false) {
      if (pos_ >= text_.size() || text_[pos_] != '"') return Unexpected(first ? "a string or '}'" : "a string");
      DocNode& key = keep ? out.keys.emplace_back() : (scratchKey = DocNode());
      Mark(key);
      key.kind = DocNode::Kind::kScalar;
      key.quoted = true;
      TARVIX_RETURN_IF_ERROR(String(key.text));
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != ':') return Unexpected("':'");
      ++pos_;
      SkipSpace();
      const google::protobuf::FieldDescriptor* field =
          members.kind == Members::kMessage ? FieldOfKey(members.type, key.text, false) : nullptr;
      DocNode& value = keep ? out.items.emplace_back() : (scratchValue = DocNode());
      TARVIX_RETURN_IF_ERROR(Value(value, depth, "a value", MemberSlot(members, field), keep));
      SkipSpace();
      if (pos_ < text_.size() && text_[pos_] == '}') {
        ++pos_;
        return nullptr;
      }
      if (pos_ >= text_.size() || text_[pos_] != ',') return Unexpected("',' or '}'");
      ++pos_;
      SkipSpace();
    }
  }

  Error Array(DocNode& out, int depth, const Members& members, bool keep) {
    out.kind = DocNode::Kind::kSequence;
    ++pos_;
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return nullptr;
    }
    DocNode scratch;
    for (;;) {
      DocNode& item = keep ? out.items.emplace_back() : (scratch = DocNode());
      TARVIX_RETURN_IF_ERROR(Value(item, depth, "a value", MemberSlot(members, nullptr), keep));
      SkipSpace();
      if (pos_ < text_.size() && text_[pos_] == ']') {
        ++pos_;
        return nullptr;
      }
      if (pos_ >= text_.size() || text_[pos_] != ',') return Unexpected("',' or ']'");
      ++pos_;
      SkipSpace();
    }
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, kept as written.
  Error Number(DocNode& out) {
    const size_t start = pos_;
    auto digits = [&] {
      const size_t from = pos_;
      while (pos_ < text_.size() && IsJSONDigit(text_[pos_])) ++pos_;
      return pos_ - from;
    };
    auto invalid = [&](std::string_view why) {
      const int column = static_cast<int>(start - lineStart_) + 1;
      return At(line_, column, fmt::format("invalid number: {}", why));
    };
    if (text_[pos_] == '-') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '0') {
      ++pos_;
      if (pos_ < text_.size() && IsJSONDigit(text_[pos_])) return invalid("a number does not start with 0");
    } else if (digits() == 0) {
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
    if (IsWordChar(pos_)) return invalid("it runs on into other characters");
    out.kind = DocNode::Kind::kScalar;
    out.text = std::string(text_.substr(start, pos_ - start));
    return nullptr;
  }

  // Four hex digits at pos_, or -1.
  int32_t Hex4() const {
    if (pos_ + 4 > text_.size()) return -1;
    int32_t v = 0;
    for (size_t i = pos_; i < pos_ + 4; ++i) {
      const char c = text_[i];
      v <<= 4;
      if (IsJSONDigit(c)) {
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

  // The string at pos_ (its opening quote), unescaped. The text has been
  // checked to be UTF-8, so bytes past ASCII pass as they are.
  Error String(std::string& out) {
    const int line = line_;
    const int column = Column();
    ++pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return nullptr;
      }
      if (static_cast<unsigned char>(c) < 0x20) {
        return At(line_, Column(), "a control character (a line break, a tab) must be escaped inside a string");
      }
      if (c != '\\') {
        out += c;
        ++pos_;
        continue;
      }
      const int escapeColumn = Column();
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
          if (unit < 0) return At(line_, escapeColumn, "\\u must be followed by four hex digits");
          pos_ += 4;
          uint32_t cp = static_cast<uint32_t>(unit);
          if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return At(line_, escapeColumn, "the escape is the second half of a surrogate pair without the first");
          }
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            const int32_t low = text_.substr(pos_).starts_with("\\u") ? (pos_ += 2, Hex4()) : -1;
            if (low < 0xDC00 || low > 0xDFFF) {
              return At(line_, escapeColumn, "the escape is the first half of a surrogate pair without the second");
            }
            pos_ += 4;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00);
          }
          text::AppendRune(out, static_cast<char32_t>(cp));
          break;
        }
        default:
          return At(line_, escapeColumn, "invalid escape in a string");
      }
    }
    return At(line, column, "the string that starts here has no closing quote");
  }

  std::string_view text_;
  // How the converter reads the members of the document's root.
  Members rootMembers_;
  size_t pos_ = 0;
  size_t lineStart_ = 0;
  int line_ = 1;
};

}  // namespace

Result<DocNode> ParseJSONDocument(std::string_view text, const google::protobuf::Descriptor* type) {
  return JSONReader(text, type).Document();
}

}  // namespace tarvix::inputdecode
