#include "cli/output/marshal/yaml_scalar.h"

#include <array>

#include "base/yaml/plain_scalar.h"
#include "base/yaml/quoted.h"

namespace tarvix::marshal {
namespace {

// Decodes the code point at value[i] (valid UTF-8 assumed) and its width.
char32_t DecodeAt(std::string_view value, size_t i, size_t& width) {
  const unsigned char c = static_cast<unsigned char>(value[i]);
  auto cont = [&](size_t k) -> char32_t {
    return i + k < value.size() ? static_cast<unsigned char>(value[i + k]) & 0x3Fu : 0u;
  };
  if (c < 0x80) {
    width = 1;
    return c;
  }
  if ((c & 0xE0) == 0xC0) {
    width = 2;
    return (char32_t(c & 0x1F) << 6) | cont(1);
  }
  if ((c & 0xF0) == 0xE0) {
    width = 3;
    return (char32_t(c & 0x0F) << 12) | (cont(1) << 6) | cont(2);
  }
  width = 4;
  return (char32_t(c & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
}

struct Analysis {
  bool multiline = false;
  bool plainAllowed = true;
  bool singleQuotedAllowed = true;
  bool literalAllowed = true;
};

Analysis Analyze(std::string_view value) {
  Analysis a;
  if (value.empty()) {
    a.literalAllowed = false;
    return a;
  }
  bool indicators = value.starts_with("---") || value.starts_with("...");
  bool lineBreaks = false, tabs = false, special = false;
  bool leadingSpace = false, leadingBreak = false, trailingSpace = false, trailingBreak = false;
  bool breakSpace = false, spaceBreak = false;
  bool previousSpace = false, previousBreak = false, precededByBlank = true;

  for (size_t i = 0, width = 1; i < value.size(); i += width) {
    const char32_t c = DecodeAt(value, i, width);
    const bool last = i + width >= value.size();
    const bool followedByBlank = last || value[i + width] == ' ' || value[i + width] == '\t';
    if (i == 0) {
      // Characters that start YAML syntax when they open a scalar; "?", ":"
      // and "-" only when a blank follows.
      constexpr std::string_view kIndicators = "#,[]{}&*!|>'\"%@`";
      const bool indicator = c < 0x80 && kIndicators.find(static_cast<char>(c)) != kIndicators.npos;
      if (indicator || ((c == '?' || c == ':' || c == '-') && followedByBlank)) indicators = true;
    } else if ((c == ':' && followedByBlank) || (c == '#' && precededByBlank)) {
      indicators = true;
    }

    if (c == '\t') {
      tabs = true;
    } else if (yamldoc::OnlyEscaped(c)) {
      special = true;
    }

    if (c == ' ') {
      if (i == 0) leadingSpace = true;
      if (last) trailingSpace = true;
      if (previousBreak) breakSpace = true;
      previousSpace = true;
      previousBreak = false;
    } else if (c == '\n') {
      lineBreaks = true;
      if (i == 0) leadingBreak = true;
      if (last) trailingBreak = true;
      if (previousSpace) spaceBreak = true;
      previousSpace = false;
      previousBreak = true;
    } else {
      previousSpace = false;
      previousBreak = false;
    }
    precededByBlank = c == ' ' || c == '\t' || c == '\n';
  }

  a.multiline = lineBreaks;
  if (leadingSpace || leadingBreak || trailingSpace || trailingBreak || lineBreaks || indicators ||
      breakSpace || spaceBreak || tabs || special) {
    a.plainAllowed = false;
  }
  if (breakSpace || spaceBreak || tabs || special || lineBreaks) a.singleQuotedAllowed = false;
  if (trailingSpace || spaceBreak || special) a.literalAllowed = false;
  return a;
}

// Whether every character is a letter, a digit or one of "_-./@".
bool IsWordTail(std::string_view s) {
  static constexpr auto kTable = [] {
    std::array<bool, 256> t{};
    for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
    for (int c = '0'; c <= '9'; ++c) t[c] = true;
    for (char c : std::string_view("_-./@")) t[static_cast<unsigned char>(c)] = true;
    return t;
  }();
  for (char c : s) {
    if (!kTable[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

// Letters, digits and "_-./@" after a letter or "_": most field names, enum
// values, IDs and names. Such a text holds no YAML syntax (no indicator can
// start it, no blank or ":" or "#" is in it), no line break and nothing
// non-printable, and it cannot read as a number or a timestamp, which start
// with a digit, a sign or a dot.
bool IsWordLike(std::string_view s) {
  if (s.empty()) return false;
  const char first = s[0];
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_')) return false;
  return IsWordTail(s);
}

// The same characters after a digit (addresses, sizes, numbers): no YAML
// syntax either, but the text may read as a number or a date.
bool IsDigitWord(std::string_view s) { return !s.empty() && s[0] >= '0' && s[0] <= '9' && IsWordTail(s); }

}  // namespace

ScalarStyle ChooseScalarStyle(std::string_view value, bool simpleKey) {
  if (IsWordLike(value)) return yamldoc::ReadsAsNonString(value) ? ScalarStyle::kDoubleQuoted : ScalarStyle::kPlain;
  if (IsDigitWord(value)) return yamldoc::ReadsAsNonString(value) ? ScalarStyle::kDoubleQuoted : ScalarStyle::kPlain;
  // Text without a line break that reads as a number, a date or a time (as
  // timestamps and addresses do) is quoted whatever else it holds.
  const bool breaks = value.find('\n') != std::string_view::npos;
  if (!breaks && yamldoc::ReadsAsNonString(value)) return ScalarStyle::kDoubleQuoted;
  const Analysis a = Analyze(value);
  if (a.multiline) {
    return !simpleKey && a.literalAllowed ? ScalarStyle::kLiteral : ScalarStyle::kDoubleQuoted;
  }
  if (breaks && yamldoc::ReadsAsNonString(value)) return ScalarStyle::kDoubleQuoted;
  if (a.plainAllowed) return ScalarStyle::kPlain;
  if (a.singleQuotedAllowed) return ScalarStyle::kSingleQuoted;
  return ScalarStyle::kDoubleQuoted;
}

void AppendSingleQuoted(std::string& out, std::string_view value) {
  out += '\'';
  for (char c : value) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
}

void AppendDoubleQuoted(std::string& out, std::string_view value) {
  yamldoc::AppendDoubleQuoted(out, value);
}

}  // namespace tarvix::marshal
