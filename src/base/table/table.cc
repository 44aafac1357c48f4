#include "base/table/table.h"

#include <algorithm>
#include <string_view>

#include "base/text/width.h"

namespace tarvix::table {
namespace {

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

Cell MakeCell(size_t first, size_t span, std::string_view text, bool centred) {
  Cell cell;
  cell.first = first;
  cell.span = span;
  cell.centred = centred;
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
  return cell;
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

  // Sizes the columns to the cells: first the one-column cells, then cells
  // that span columns widen those columns evenly where they need more room.
  void Fit(const std::vector<const Row*>& rows) {
    for (const Row* row : rows) {
      for (const Cell& cell : row->cells) {
        if (cell.span == 1) widths_[cell.first] = std::max(widths_[cell.first], cell.width);
      }
    }
    for (const Row* row : rows) {
      for (const Cell& cell : row->cells) {
        const size_t have = SpanWidth(cell);
        if (cell.span < 2 || cell.width <= have) continue;
        const size_t extra = cell.width - have;
        for (size_t i = 0; i < cell.span; ++i) {
          widths_[cell.first + i] += extra / cell.span + (i < extra % cell.span ? 1 : 0);
        }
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

  // The width of a drawn line in bytes, for reserving the output.
 public:
  size_t LineBytes() const {
    size_t n = 2 * style_.box.vertical.size() + 1;
    for (size_t w : widths_) n += w + 2 * kPadding + style_.box.vertical.size();
    return n;
  }

 private:
  const Style& style_;
  std::vector<size_t> widths_;
  size_t separator_;
  mutable std::string line_;
};

}  // namespace

std::string Render(const Table& table, const Style& style) {
  size_t columns = table.header.size();
  for (const auto& row : table.rows) columns = std::max(columns, row.size());
  if (columns == 0) return "";

  // Upper-cased texts live here so that cells can point into them.
  const std::string title = table.keepHeaderCase ? table.title : UpperAscii(table.title);
  std::vector<std::string> header;
  header.reserve(table.header.size());
  for (const std::string& name : table.header) header.push_back(table.keepHeaderCase ? name : UpperAscii(name));

  std::vector<Row> head;
  if (!title.empty()) {
    Row row;
    row.color = &style.headerColor;
    AddCell(row, MakeCell(0, columns, title, /*centred=*/true));
    head.push_back(std::move(row));
  }
  if (!header.empty()) {
    Row row;
    row.color = &style.headerColor;
    for (size_t c = 0; c < columns; ++c) {
      AddCell(row, MakeCell(c, 1, c < header.size() ? std::string_view(header[c]) : std::string_view(), false));
    }
    head.push_back(std::move(row));
  }
  std::vector<Row> body;
  body.reserve(table.rows.size());
  for (size_t r = 0; r < table.rows.size(); ++r) {
    const auto& cells = table.rows[r];
    Row row;
    row.color = r % 2 == 0 ? &style.rowColor : &style.rowAlternateColor;
    for (size_t c = 0; c < columns; ++c) {
      AddCell(row, MakeCell(c, 1, c < cells.size() ? std::string_view(cells[c]) : std::string_view(), false));
    }
    body.push_back(std::move(row));
  }

  std::vector<const Row*> all;
  for (const Row& row : head) all.push_back(&row);
  for (const Row& row : body) all.push_back(&row);

  Drawer drawer(style, columns);
  drawer.Fit(all);

  std::string out;
  size_t lines = 4;
  for (const Row* row : all) lines += row->height;
  out.reserve(lines * drawer.LineBytes());
  if (style.drawLines) drawer.DrawRule(out, nullptr, all.front());
  for (const Row& row : head) drawer.DrawRow(out, row);
  if (style.drawLines && !head.empty() && !body.empty()) drawer.DrawRule(out, &head.back(), &body.front());
  for (const Row& row : body) drawer.DrawRow(out, row);
  if (style.drawLines) drawer.DrawRule(out, all.back(), nullptr);
  return out;
}

}  // namespace tarvix::table
