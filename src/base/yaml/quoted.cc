/*
 * Walks UTF-8 text character by character, either to find one that must be escaped or to append
 * the whole text in double quotes. Both walks share one decoder and one escape rule.
 */
#include "base/yaml/quoted.h"

#include <utility>

#include "base/text/utf8.h"

namespace tarvix::yamldoc {
namespace {

// The character at the start of text and its length in bytes; ASCII without
// a call.
text::DecodedRune CharacterAt(std::string_view text) {
  // Reads the first byte unchecked, so text must not be empty; both callers loop only while some
  // is left.
  const auto first = static_cast<unsigned char>(text[0]);
  if (first < 0x80) return {first, 1};
  return text::DecodeRune(text);
}

// The letter of the one-letter escape of c ('n' for "\n"), or 0.
char LetterEscape(char32_t c) {
  static constexpr std::pair<char32_t, char> kLetters[] = {
      {'"', '"'},  {'\\', '\\'}, {0x0A, 'n'}, {0x09, 't'}, {0x0D, 'r'},    {0x08, 'b'},   {0x0C, 'f'},
      {0x00, '0'}, {0x07, 'a'},  {0x0B, 'v'}, {0x1B, 'e'}, {0x2028, 'L'}, {0x2029, 'P'}};
  for (const auto& [code, letter] : kLetters) {
    if (code == c) return letter;
  }
  return 0;
}

void AppendEscape(std::string& out, char32_t c) {
  out += '\\';
  // NUL takes this branch too, as its letter is the character '0', not zero.
  if (const char letter = LetterEscape(c)) {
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
  // Highest digit first: U+0085, which has no letter here, gives 8 at shift 4, then 5 at shift 0,
  // so "\x85".
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += "0123456789ABCDEF"[(c >> shift) & 0xF];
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

void AppendDoubleQuoted(std::string& out, std::string_view text) {
  out += '"';
  while (!text.empty()) {
    const auto [c, size] = CharacterAt(text);
    // Tab and line feed are printable, so OnlyEscaped passes them; a bare line feed would be
    // folded into a space on reading.
    if (OnlyEscaped(c) || c == '"' || c == '\\' || c == '\t' || c == '\n') {
      AppendEscape(out, c);
    } else {
      out.append(text.data(), size);
    }
    text.remove_prefix(size);
  }
  out += '"';
}

}  // namespace tarvix::yamldoc
