#include "base/yaml/quoted.h"

#include <utility>

#include "base/text/utf8.h"

namespace tarvix::yamldoc {
namespace {

// The character at the start of text and its length in bytes; ASCII without
// a call.
text::DecodedRune CharacterAt(std::string_view text) {
  const auto first = static_cast<unsigned char>(text[0]);
  if (first < 0x80) return {first, 1};
  return text::DecodeRune(text);
}

// The letter of the one-letter escape of c in style ('n' for "\n"), or 0.
char LetterEscape(char32_t c, const QuoteStyle& style) {
  static constexpr std::pair<char32_t, char> kEveryStyle[] = {
      {'"', '"'}, {'\\', '\\'}, {0x0A, 'n'}, {0x09, 't'}, {0x0D, 'r'}, {0x08, 'b'}, {0x0C, 'f'}};
  static constexpr std::pair<char32_t, char> kEveryLetter[] = {
      {0x00, '0'}, {0x07, 'a'}, {0x0B, 'v'}, {0x1B, 'e'}, {0x2028, 'L'}, {0x2029, 'P'}};
  for (const auto& [code, letter] : kEveryStyle) {
    if (code == c) return letter;
  }
  if (!style.everyLetterEscape) return 0;
  for (const auto& [code, letter] : kEveryLetter) {
    if (code == c) return letter;
  }
  return 0;
}

void AppendEscape(std::string& out, char32_t c, const QuoteStyle& style) {
  out += '\\';
  if (const char letter = LetterEscape(c, style)) {
    out += letter;
    return;
  }
  int digits = 8;
  if (c <= 0xFF) {
    out += 'x';
    digits = 2;
  } else if (c <= 0xFFFF) {
    out += 'u';
    digits = 4;
  } else {
    out += 'U';
  }
  const char* hex = style.upperCaseHex ? "0123456789ABCDEF" : "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(c >> shift) & 0xF];
}

}  // namespace

bool HasOnlyEscaped(std::string_view text) {
  while (!text.empty()) {
    const auto [c, size] = CharacterAt(text);
    if (OnlyEscaped(c)) return true;
    text.remove_prefix(size);
  }
  return false;
}

void AppendDoubleQuoted(std::string& out, std::string_view text, const QuoteStyle& style) {
  out += '"';
  while (!text.empty()) {
    const auto [c, size] = CharacterAt(text);
    if (OnlyEscaped(c) || c == '"' || c == '\\' || c == '\t' || c == '\n' || (style.escapeNoBreakSpace && c == 0xA0)) {
      AppendEscape(out, c, style);
    } else {
      out.append(text.data(), size);
    }
    text.remove_prefix(size);
  }
  out += '"';
}

}  // namespace tarvix::yamldoc
