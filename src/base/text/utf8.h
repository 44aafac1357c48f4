// UTF-8 decoding and encoding with the conventions the CLI's text output
// relies on: an invalid byte decodes as U+FFFD of width one byte, so every
// input, valid or not, can be walked and counted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvix::text {

// The replacement character that stands for undecodable input.
inline constexpr char32_t kRuneError = 0xFFFD;
// The largest valid code point.
inline constexpr char32_t kMaxRune = 0x10FFFF;

struct DecodedRune {
  char32_t rune;
  size_t size;  // bytes consumed: 0 only for empty input
};

// Decodes the first rune of s. Empty input gives {kRuneError, 0}; an invalid
// or truncated sequence, an overlong form, a surrogate or a value above
// kMaxRune gives {kRuneError, 1}.
DecodedRune DecodeRune(std::string_view s);

// Appends the UTF-8 form of r; an invalid rune (surrogate, above kMaxRune)
// is written as U+FFFD.
void AppendRune(std::string& out, char32_t r);

// The number of runes in s, counting each invalid byte as one.
size_t RuneCount(std::string_view s);

// True when s is entirely valid UTF-8.
bool ValidUTF8(std::string_view s);

// Where the first sequence of s that is no UTF-8 starts (as DecodeRune
// tells it: an invalid, truncated or overlong sequence, a surrogate, a value
// above kMaxRune); npos when s is valid UTF-8.
size_t InvalidUTF8At(std::string_view s);

// s with every byte that does not start a well-formed sequence replaced by
// U+FFFD; valid text comes back unchanged.
std::string ToValidUTF8(std::string_view s);

// s cut to at most limit bytes without splitting a character (an invalid
// byte counts as one character).
std::string TruncateUTF8Bytes(std::string_view s, size_t limit);

// True for a code point that can be encoded (not a surrogate, not above kMaxRune).
inline bool ValidRune(char32_t r) { return r <= kMaxRune && !(r >= 0xD800 && r <= 0xDFFF); }

}  // namespace tarvix::text
