// Drawing of text tables: a title, a header row and data rows of text cells,
// in one of the named styles.
#pragma once

#include <memory>
#include <string>
#include <string_view>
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

// The same drawing without the table held whole: every data row is measured,
// in order, and then drawn again in the same order, each into the output as
// it comes (a list of thousands of rows keeps only what the caller keeps of
// its cells). Render is Measure of each row, DrawHead, DrawRow of each row
// and DrawFoot.
class Drawing {
 public:
  // columns: the number of columns, at least header.size(); with none,
  // nothing is drawn.
  Drawing(const Style& style, std::string_view title, const std::vector<std::string>& header, bool keepHeaderCase,
          size_t columns);
  ~Drawing();
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;

  // A data row of at most `columns` cells; missing cells are drawn empty.
  void Measure(const std::vector<std::string_view>& cells);
  // After the last Measure: the top border, the title and the header.
  void DrawHead(std::string& out);
  // The rows measured, in the same order.
  void DrawRow(std::string& out, const std::vector<std::string_view>& cells);
  // After the last row: the bottom border.
  void DrawFoot(std::string& out);

  // After the last Measure: the bytes that DrawHead, DrawRow of each row
  // measured and DrawFoot write together, for reserving output.
  size_t Bytes();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace tarvix::table
