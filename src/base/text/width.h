// Terminal display width, for aligning columns of text that may hold wide
// (East Asian) characters and combining marks.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarvix::text {

// Cells a terminal uses for r: 0 for control characters, combining marks and
// format characters; 2 for East Asian Wide and Fullwidth characters
// (ambiguous-width characters count 1); 1 otherwise.
int RuneWidth(char32_t r);

// The sum of RuneWidth over the runes of s; an invalid byte counts 1 (it is
// drawn as a replacement character).
size_t DisplayWidth(std::string_view s);

}  // namespace tarvix::text
