#include "cli/output/marshal/json_writer.h"

#include <cstdint>
#include <cstring>

namespace tarvix::marshal {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, unsigned code) {
  out += "\\u";
  out += kHex[(code >> 12) & 0xF];
  out += kHex[(code >> 8) & 0xF];
  out += kHex[(code >> 4) & 0xF];
  out += kHex[code & 0xF];
}

// The letter of JSON's one-letter escape for c ("\\n", "\\t", ...), or 0.
char ShortEscape(unsigned char c) {
  switch (c) {
    case '"':
    case '\\':
      return static_cast<char>(c);
    case '\b':
      return 'b';
    case '\f':
      return 'f';
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    default:
      return 0;
  }
}

}  // namespace

namespace {

// Bytes that may need an escape: those JSON escapes always (", \ and the
// control characters), and those it escapes for HTML (<, >, & and the
// first byte of U+2028 and U+2029).
struct EscapeTable {
  bool always[256] = {};
  bool html[256] = {};
  constexpr EscapeTable() {
    for (int c = 0; c < 0x20; ++c) always[c] = html[c] = true;
    for (char c : {'"', '\\'}) always[static_cast<unsigned char>(c)] = html[static_cast<unsigned char>(c)] = true;
    for (char c : {'<', '>', '&', '\xE2'}) html[static_cast<unsigned char>(c)] = true;
  }
};
constexpr EscapeTable kJSONEscapes;

}  // namespace

namespace {

// The index of the first byte of value from `from` on that may need an
// escape outside HTML (", \ or a control character), or value.size().
// Eight bytes at a time: most strings hold none.
size_t FirstSpecial(std::string_view value, size_t from) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  auto hasZero = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  size_t i = from;
  for (; i + 8 <= value.size(); i += 8) {
    uint64_t x;
    std::memcpy(&x, value.data() + i, 8);
    // Bytes below 0x20, equal to '"' or equal to '\\'.
    const uint64_t below = (x - 0x20 * kOnes) & ~x & kHighs;
    if (below | hasZero(x ^ ('"' * kOnes)) | hasZero(x ^ ('\\' * kOnes))) break;
  }
  for (; i < value.size(); ++i) {
    if (kJSONEscapes.always[static_cast<unsigned char>(value[i])]) return i;
  }
  return i;
}

// Appends "value" when it holds nothing to escape, in one step.
void AppendQuotedPlain(std::string& out, std::string_view value) {
  const size_t at = out.size();
  out.resize(at + value.size() + 2);
  char* p = out.data() + at;
  p[0] = '"';
  if (!value.empty()) std::memcpy(p + 1, value.data(), value.size());
  p[value.size() + 1] = '"';
}

}  // namespace

void AppendJSONString(std::string& out, std::string_view value, bool escapeHTML) {
  const bool* special = escapeHTML ? kJSONEscapes.html : kJSONEscapes.always;
  size_t i = 0;
  if (!escapeHTML) {
    i = FirstSpecial(value, 0);
    if (i == value.size()) {
      AppendQuotedPlain(out, value);
      return;
    }
  }
  out += '"';
  size_t start = 0;
  for (; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (!special[c]) continue;
    const char escape = ShortEscape(c);
    if (escape != 0) {
      out.append(value.data() + start, i - start);
      out += '\\';
      out += escape;
      start = i + 1;
    } else if (c < 0x20 || (escapeHTML && (c == '<' || c == '>' || c == '&'))) {
      out.append(value.data() + start, i - start);
      AppendUnicodeEscape(out, c);
      start = i + 1;
    } else if (escapeHTML && c == 0xE2 && i + 2 < value.size() &&
               static_cast<unsigned char>(value[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(value[i + 2]) & 0xFE) == 0xA8) {
      // U+2028 and U+2029 end a line in script code.
      out.append(value.data() + start, i - start);
      AppendUnicodeEscape(out, 0x2028u + (static_cast<unsigned char>(value[i + 2]) & 1u));
      i += 2;
      start = i + 1;
    }
  }
  out.append(value.data() + start, value.size() - start);
  out += '"';
}

void JSONWriter::Newline() {
  if (style_.indent <= 0) return;
  // A line break and the indentation, appended in one step from a text
  // that grows with the deepest level so far.
  const size_t n = 1 + filled_.size() * static_cast<size_t>(style_.indent);
  if (lineStart_.size() < n) lineStart_.resize(n + 16 * static_cast<size_t>(style_.indent), ' ');
  lineStart_[0] = '\n';
  out_.append(lineStart_.data(), n);
}

// Separates a value from the one before it in its container and puts it on
// a line of its own.
void JSONWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (filled_.empty()) return;
  if (filled_.back()) out_ += ',';
  filled_.back() = true;
  Newline();
}

void JSONWriter::Open(char bracket) {
  BeforeValue();
  out_ += bracket;
  filled_.push_back(false);
}

void JSONWriter::Close(char bracket) {
  const bool filled = filled_.back();
  filled_.pop_back();
  if (filled) Newline();
  out_ += bracket;
}

void JSONWriter::BeginObject() { Open('{'); }
void JSONWriter::EndObject() { Close('}'); }
void JSONWriter::BeginArray() { Open('['); }
void JSONWriter::EndArray() { Close(']'); }

void JSONWriter::Key(std::string_view key) {
  BeforeValue();
  AppendJSONString(out_, key, style_.escapeHTML);
  if (style_.indent > 0) {
    out_.append(": ", 2);
  } else {
    out_ += ':';
  }
  afterKey_ = true;
}

void JSONWriter::Null() {
  BeforeValue();
  out_ += "null";
}

void JSONWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JSONWriter::Number(std::string_view literal) {
  BeforeValue();
  out_ += literal;
}

void JSONWriter::String(std::string_view value) {
  BeforeValue();
  AppendJSONString(out_, value, style_.escapeHTML);
}

std::string WriteJSON(const Node& node, const JSONStyle& style) {
  std::string out;
  JSONWriter writer(out, style);
  Replay(node, writer);
  return out;
}

}  // namespace tarvix::marshal
