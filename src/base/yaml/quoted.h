// What a YAML stream may carry as it is, and a text written as a
// double-quoted scalar that every reader reads back as the same characters:
// each character outside YAML's printable set escaped, every other one
// written as it is. The command output's writers quote their texts through
// this; the files' writer has libyaml's emitter quote them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvix::yamldoc {

// YAML's printable set: #x9 | #xA | #xD | [#x20-#x7E] | #x85 | [#xA0-#xD7FF]
// | [#xE000-#xFFFD] | [#x10000-#x10FFFF]. Readers refuse any other
// character written bare: C0 and C1 controls, DEL, U+FFFE and U+FFFF.
constexpr bool IsPrintable(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E) || c == 0x85 || (c >= 0xA0 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Whether c is written only as an escape, in a double-quoted scalar: a
// character outside the printable set, a line break other than \n (\r,
// U+0085, U+2028, U+2029: YAML 1.1 readers break lines at the last three
// too, YAML 1.2 readers do not) and U+FEFF, which readers may take for a
// byte order mark.
constexpr bool OnlyEscaped(char32_t c) {
  return !IsPrintable(c) || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

// The most bytes a key written as "key: value" may take: readers look for
// its colon within 1024 characters of its start.
inline constexpr size_t kLongestWrittenImplicitKey = 1000;

// Whether text holds a character that OnlyEscaped names. text must be UTF-8.
bool HasOnlyEscaped(std::string_view text);

// Appends text as a double-quoted scalar: escaped, the characters
// OnlyEscaped names, the quote, the backslash, tabs and line feeds (\n, \t,
// \0, \e, \L, \x7F, \uFFFE, ...); every other character as it is, U+10FFFF
// too. text must be UTF-8. Escaping makes no byte more than four.
void AppendDoubleQuoted(std::string& out, std::string_view text);

}  // namespace tarvix::yamldoc
