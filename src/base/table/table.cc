#include "base/table/table.h"

#include <algorithm>
#include <string_view>

#include "base/text/width.h"

namespace tarvix::table {
// The parts of a drawing; named, not anonymous, as Drawing holds them.
namespace layout {

constexpr size_t kPadding = 1;  // spaces on each side of a cell

struct Cell {
  size_t first = 0;  // the first column the cell covers
  size_t span = 1;   // how many columns it covers
  bool centred = false;
  std::vector<std::string_view> lines;
  std::vector<size_t> lineWidths;
  size_t width = 0;  // of the widest line
};

struct Row {
  std::vector<Cell> cells;
  const std::string* color = nullptr;  // SGR parameters; empty: none
  size_t height = 1;
};

// The display width of a line whose colour sequences (ESC "[" parameters
// and a final letter) take no room on the terminal.
size_t VisibleWidth(std::string_view line) {
  if (line.find('\x1b') == std::string_view::npos) return text::DisplayWidth(line);
  size_t width = 0;
  size_t start = 0;
  while (start < line.size()) {
    const size_t esc = line.find("\x1b[", start);
    if (esc == std::string_view::npos) break;
    width += text::DisplayWidth(line.substr(start, esc - start));
    size_t end = esc + 2;
    while (end < line.size() && !((line[end] >= 'A' && line[end] <= 'Z') || (line[end] >= 'a' && line[end] <= 'z'))) {
      ++end;
    }
    start = end < line.size() ? end + 1 : end;
  }
  return width + text::DisplayWidth(line.substr(std::min(start, line.size())));
}

// Sets the cell to the text, reusing its room.
void SetCell(Cell& cell, size_t first, size_t span, std::string_view text, bool centred) {
  cell.first = first;
  cell.span = span;
  cell.centred = centred;
  cell.lines.clear();
  cell.lineWidths.clear();
  cell.width = 0;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    const std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
    cell.lines.push_back(line);
    cell.lineWidths.push_back(VisibleWidth(line));
    cell.width = std::max(cell.width, cell.lineWidths.back());
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
}

Cell MakeCell(size_t first, size_t span, std::string_view text, bool centred) {
  Cell cell;
  SetCell(cell, first, span, text, centred);
  return cell;
}

// What a cell's text takes when drawn: its widest line, its lines, and
// the bytes and the display width of all of them together.
struct CellSize {
  size_t width = 0;
  size_t lines = 0;
  size_t bytes = 0;
  size_t widths = 0;
};

CellSize MeasureCell(std::string_view text) {
  CellSize size;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    const size_t width = VisibleWidth(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
    size.width = std::max(size.width, width);
    size.widths += width;
    ++size.lines;
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  size.bytes = text.size() - (size.lines - 1);
  return size;
}

void AddCell(Row& row, Cell cell) {
  row.height = std::max(row.height, cell.lines.size());
  row.cells.push_back(std::move(cell));
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

class Drawer {
 public:
  Drawer(const Style& style, size_t columns)
      : style_(style), widths_(columns, 0), separator_(style.drawLines ? text::DisplayWidth(style.box.vertical) : 0) {}

  // Sizes the columns to the cells: first the one-column cells of every
  // row (Widen), then cells that span columns widen those columns evenly
  // where they need more room (Spread).
  void Widen(const Row& row) {
    for (const Cell& cell : row.cells) {
      if (cell.span == 1) Widen(cell.first, cell.width);
    }
  }
  void Widen(size_t column, size_t width) { widths_[column] = std::max(widths_[column], width); }
  void Spread(const Row& row) {
    for (const Cell& cell : row.cells) {
      const size_t have = SpanWidth(cell);
      if (cell.span < 2 || cell.width <= have) continue;
      const size_t extra = cell.width - have;
      for (size_t i = 0; i < cell.span; ++i) {
        widths_[cell.first + i] += extra / cell.span + (i < extra % cell.span ? 1 : 0);
      }
    }
  }

  void DrawRow(std::string& out, const Row& row) const {
    for (size_t i = 0; i < row.height; ++i) {
      std::string& line = line_;  // reused: one allocation for the whole table
      line.clear();
      if (style_.drawLines) line += style_.box.vertical;
      for (size_t k = 0; k < row.cells.size(); ++k) {
        const Cell& cell = row.cells[k];
        if (k > 0 && style_.drawLines) line += style_.box.vertical;
        const std::string_view text = i < cell.lines.size() ? cell.lines[i] : std::string_view();
        const size_t width = i < cell.lineWidths.size() ? cell.lineWidths[i] : 0;
        const size_t room = SpanWidth(cell) - width;
        const size_t left = cell.centred ? room / 2 : 0;
        line.append(kPadding + left, ' ');
        line += text;
        line.append(room - left + kPadding, ' ');
      }
      if (style_.drawLines) line += style_.box.vertical;
      if (row.color != nullptr && !row.color->empty()) {
        out += "\x1b[";
        out += *row.color;
        out += 'm';
        out += line;
        out += "\x1b[0m";
      } else {
        out += line;
      }
      out += '\n';
    }
  }

  // A horizontal line between `above` and `below` (either absent at the
  // outer border). Column lines of the rows on either side meet it in joints.
  void DrawRule(std::string& out, const Row* above, const Row* below) const {
    const BoxChars& box = style_.box;
    out += above == nullptr ? box.topLeft : below == nullptr ? box.bottomLeft : box.leftJoint;
    for (size_t c = 0; c < widths_.size(); ++c) {
      if (c > 0) {
        const bool up = above != nullptr && StartsAt(*above, c);
        const bool down = below != nullptr && StartsAt(*below, c);
        out += up && down ? box.middleJoint : up ? box.bottomJoint : down ? box.topJoint : box.horizontal;
      }
      for (size_t i = 0; i < widths_[c] + 2 * kPadding; ++i) out += box.horizontal;
    }
    out += above == nullptr ? box.topRight : below == nullptr ? box.bottomRight : box.rightJoint;
    out += '\n';
  }

  // The bytes of each line DrawRow writes for a row of one-column cells,
  // but for its cells' text in place of as many spaces as the text is wide:
  // the lines between and around the columns, the padding, each column's
  // room and the line break.
  size_t RowLineBytes() const {
    size_t n = 1;
    if (style_.drawLines) n += (widths_.size() + 1) * style_.box.vertical.size();
    for (size_t w : widths_) n += w + 2 * kPadding;
    return n;
  }

 private:
  // The room for text in a cell: its columns and, between them, the padding
  // and column lines it covers.
  size_t SpanWidth(const Cell& cell) const {
    size_t w = 0;
    for (size_t i = 0; i < cell.span; ++i) w += widths_[cell.first + i];
    return w + (cell.span - 1) * (2 * kPadding + separator_);
  }

  static bool StartsAt(const Row& row, size_t column) {
    return std::any_of(row.cells.begin(), row.cells.end(), [column](const Cell& cell) { return cell.first == column; });
  }

  const Style& style_;
  std::vector<size_t> widths_;
  size_t separator_;
  mutable std::string line_;
};

}  // namespace layout

using layout::AddCell;
using layout::MakeCell;
using layout::Row;
using layout::UpperAscii;

struct Drawing::State {
  State(const Style& style, size_t columns) : style(style), columns(columns), drawer(style, columns) {}

  // A data row as cells of one column each, the missing ones empty.
  // Reuses the cells' room from row to row.
  void Fill(const std::vector<std::string_view>& cells) {
    row.cells.resize(columns);
    row.height = 1;
    row.color = drawn % 2 == 0 ? &style.rowColor : &style.rowAlternateColor;
    for (size_t c = 0; c < columns; ++c) {
      layout::SetCell(row.cells[c], c, 1, c < cells.size() ? cells[c] : std::string_view(), false);
      row.height = std::max(row.height, row.cells[c].lines.size());
    }
  }

  const Style& style;
  size_t columns;
  layout::Drawer drawer;
  // Upper-cased texts live here so that the cells of the head can point
  // into them.
  std::string title;
  std::vector<std::string> header;
  std::vector<Row> head;
  size_t drawn = 0;
  // The data row being drawn; after the last, the last drawn.
  Row row;
  // Of the rows measured: how many, their lines in rows at even and at odd
  // places (the rows' colours alternate), and the bytes and the display
  // width of their cells' lines.
  size_t measured = 0;
  size_t lines[2] = {0, 0};
  size_t textBytes = 0;
  size_t textWidths = 0;
};

Drawing::Drawing(const Style& style, std::string_view title, const std::vector<std::string>& header,
                 bool keepHeaderCase, size_t columns)
    : s_(std::make_unique<State>(style, columns)) {
  if (columns == 0) return;
  s_->title = keepHeaderCase ? std::string(title) : UpperAscii(title);
  s_->header.reserve(header.size());
  for (const std::string& name : header) s_->header.push_back(keepHeaderCase ? name : UpperAscii(name));
  if (!s_->title.empty()) {
    Row row;
    row.color = &style.headerColor;
    AddCell(row, MakeCell(0, columns, s_->title, /*centred=*/true));
    s_->head.push_back(std::move(row));
  }
  if (!s_->header.empty()) {
    Row row;
    row.color = &style.headerColor;
    for (size_t c = 0; c < columns; ++c) {
      AddCell(row, MakeCell(c, 1, c < s_->header.size() ? std::string_view(s_->header[c]) : std::string_view(), false));
    }
    s_->head.push_back(std::move(row));
  }
  for (const Row& row : s_->head) s_->drawer.Widen(row);
}

Drawing::~Drawing() = default;

void Drawing::Measure(const std::vector<std::string_view>& cells) {
  if (s_->columns == 0) return;
  size_t height = 1;
  for (size_t c = 0; c < cells.size() && c < s_->columns; ++c) {
    const layout::CellSize size = layout::MeasureCell(cells[c]);
    s_->drawer.Widen(c, size.width);
    height = std::max(height, size.lines);
    s_->textBytes += size.bytes;
    s_->textWidths += size.widths;
  }
  s_->lines[s_->measured % 2] += height;
  ++s_->measured;
}

void Drawing::DrawHead(std::string& out) {
  if (s_->columns == 0) return;
  // Only the title spans columns, and only after every one-column cell has
  // sized its column does it widen them.
  for (const Row& row : s_->head) s_->drawer.Spread(row);
  if (s_->head.empty()) return;
  if (s_->style.drawLines) s_->drawer.DrawRule(out, nullptr, &s_->head.front());
  for (const Row& row : s_->head) s_->drawer.DrawRow(out, row);
}

void Drawing::DrawRow(std::string& out, const std::vector<std::string_view>& cells) {
  if (s_->columns == 0) return;
  s_->Fill(cells);
  if (s_->drawn == 0 && s_->style.drawLines) {
    // The rule above the first row: the top border, or the line under the
    // head.
    s_->drawer.DrawRule(out, s_->head.empty() ? nullptr : &s_->head.back(), &s_->row);
  }
  s_->drawer.DrawRow(out, s_->row);
  ++s_->drawn;
}

void Drawing::DrawFoot(std::string& out) {
  if (s_->columns == 0 || !s_->style.drawLines) return;
  const Row* last = s_->drawn > 0 ? &s_->row : s_->head.empty() ? nullptr : &s_->head.back();
  if (last != nullptr) s_->drawer.DrawRule(out, last, nullptr);
}

size_t Drawing::Bytes() {
  if (s_->columns == 0) return 0;
  // The head and the rules, few and short, are drawn aside and counted.
  std::string aside;
  DrawHead(aside);
  // A row the data rows' column lines meet a rule as.
  Row data;
  data.cells.resize(s_->columns);
  for (size_t c = 0; c < s_->columns; ++c) data.cells[c].first = c;
  const Row* above = s_->head.empty() ? nullptr : &s_->head.back();
  if (s_->style.drawLines && s_->measured > 0) s_->drawer.DrawRule(aside, above, &data);
  if (s_->style.drawLines && (s_->measured > 0 || above != nullptr)) {
    s_->drawer.DrawRule(aside, s_->measured > 0 ? &data : above, nullptr);
  }
  // Each line of a row: its fixed bytes, and its cells' text in place of
  // as many spaces as it is wide; coloured, the colour's sequences around it.
  const auto colored = [](const std::string& color) { return color.empty() ? 0 : color.size() + 7; };
  const size_t lines = s_->lines[0] + s_->lines[1];
  return aside.size() + lines * s_->drawer.RowLineBytes() - s_->textWidths + s_->textBytes +
         s_->lines[0] * colored(s_->style.rowColor) + s_->lines[1] * colored(s_->style.rowAlternateColor);
}

std::string Render(const Table& table, const Style& style) {
  size_t columns = table.header.size();
  for (const auto& row : table.rows) columns = std::max(columns, row.size());
  if (columns == 0) return "";

  Drawing drawing(style, table.title, table.header, table.keepHeaderCase, columns);
  std::vector<std::string_view> cells;
  auto viewsOf = [&cells](const std::vector<std::string>& row) -> const std::vector<std::string_view>& {
    cells.assign(row.begin(), row.end());
    return cells;
  };
  for (const auto& row : table.rows) drawing.Measure(viewsOf(row));

  std::string out;
  out.reserve(drawing.Bytes());
  drawing.DrawHead(out);
  for (const auto& row : table.rows) drawing.DrawRow(out, viewsOf(row));
  drawing.DrawFoot(out);
  return out;
}

}  // namespace tarvix::table
