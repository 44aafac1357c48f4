// Column alignment with elastic tab stops: a tab ends a cell, the cells with
// the same index in consecutive lines form a column, and every cell of a
// column is padded to the column's widest cell. Lines of labelled values
// then line up however deep their labels are indented.
#pragma once

#include <string>
#include <string_view>

namespace tarvix::tabwriter {

// Text between two of these bytes is copied through as it is (a tab inside
// does not end a cell) and the bytes themselves are left out, so that colour
// sequences can stand in a cell.
inline constexpr char kEscape = '\xff';

struct Options {
  // The narrowest a column gets, padding included.
  size_t minWidth = 0;
  // Added to the width of a column's widest cell.
  size_t padding = 2;
  char padChar = ' ';
};

// Aligns text. The text after the last tab of a line is no cell and is not
// padded. A column runs over consecutive lines that have a cell at its index:
// a line with fewer cells ends it, so a heading line without a tab starts a
// new run of columns. A cell's width counts its characters (UTF-8 code
// points), the content of escaped text included, the escape bytes not.
std::string Align(std::string_view text, const Options& options = {});

}  // namespace tarvix::tabwriter
