// Character-wise slicing of text for terminal drawing, and its visible
// length: positions are counted in characters (code points, an invalid byte
// counting one), and control sequences count nothing.
#pragma once

#include <string>
#include <string_view>

namespace tarvix::rawterm {

// False when s is the first part of a valid UTF-8 sequence that needs more
// bytes; true for a complete character or a byte that cannot start one.
bool FullRune(std::string_view s);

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
