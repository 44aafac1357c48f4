// Character-wise text handling for terminal drawing: widths are counted in
// characters (code points), and control sequences count nothing.
#pragma once

#include <string>
#include <string_view>

namespace tarvix::rawterm {

inline constexpr char32_t kReplacementChar = 0xFFFD;

struct Rune {
  char32_t cp = 0;
  size_t size = 0;  // bytes taken; 0 only for empty input
};

// The character at the start of s. A byte that does not begin a valid UTF-8
// sequence (invalid, overlong, surrogate, beyond U+10FFFF or truncated) is
// one character, U+FFFD, of one byte.
Rune DecodeRune(std::string_view s);
// False when s is the first part of a valid sequence that needs more bytes.
bool FullRune(std::string_view s);
void AppendRune(std::string& out, char32_t cp);

size_t RuneCount(std::string_view s);
// The byte offset of character n (the size of s when it has fewer).
size_t RuneOffset(std::string_view s, size_t n);
// Characters [from, from + count) of s.
std::string_view RuneSlice(std::string_view s, size_t from, size_t count);

// The characters a terminal shows: ESC "[" starts a control sequence that
// runs up to and including the next byte in 0x40..0x7E (to the end when
// there is none) and counts nothing; every other character counts one.
size_t VisibleLen(std::string_view s);
// s cut to its first n visible characters; control sequences before the cut
// are kept, and a reset follows when any was cut off.
std::string CropVisible(std::string_view s, size_t n);

}  // namespace tarvix::rawterm
