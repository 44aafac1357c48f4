// Drawing of text tables: a title, a header row and data rows of text cells,
// in one of the named styles.
#pragma once

#include <string>
#include <vector>

#include "base/table/style.h"

namespace tarvix::table {

// A table of text. Cells may hold line breaks ("\n"): every line of a cell is
// drawn on its own line, and a row is as tall as its tallest cell. Rows may be
// shorter than others; missing cells are drawn empty. The number of columns is
// that of the longest of the header and the rows.
struct Table {
  // When not empty: a row above the header that spans every column, centred.
  std::string title;
  // When not empty: the header row of column names.
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  // The title and the header are drawn as given instead of in upper case.
  bool keepHeaderCase = false;
};

// Draws the table in the style. The title and the header are drawn in upper
// case (ASCII letters) unless the table keeps their case; cells are
// left-aligned with one space of padding on each side, and columns are as
// wide as their widest line (in display columns; colour sequences such as
// "\x1b[31m" take no room), widened evenly when the title needs more room. Every line of the
// result ends with a line break. A table without columns draws nothing: the
// result is empty.
std::string Render(const Table& table, const Style& style);

}  // namespace tarvix::table
