// Display width of text in a terminal, in columns: what a table needs to line
// up cells that hold non-ASCII text.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarvix::table {

// Columns one code point takes: 0 for combining marks, format characters
// (zero-width space and joiners, variation selectors), conjoining Hangul
// vowels and finals, and control characters; 2 for East Asian wide and
// fullwidth characters; 1 for everything else, including the characters of
// ambiguous width (box drawing among them), which Western terminals show
// narrow.
int CodePointWidth(char32_t cp);

// The columns a UTF-8 text takes: the sum over its code points. A byte that
// does not begin a valid sequence counts 1, as terminals show a replacement
// character for it. Line breaks are not interpreted (they count 0).
size_t DisplayWidth(std::string_view text);

}  // namespace tarvix::table
