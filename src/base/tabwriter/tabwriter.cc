#include "base/tabwriter/tabwriter.h"

#include <algorithm>
#include <vector>

namespace tarvix::tabwriter {
namespace {

struct Cell {
  std::string text;  // escape bytes removed
  size_t width = 0;
};

// The cells of a line; the last one is the text after the last tab.
using Line = std::vector<Cell>;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::vector<Line> split(std::string_view text) {
  std::vector<Line> lines(1);
  lines.back().emplace_back();
  bool escaped = false;
  for (char c : text) {
    Line& line = lines.back();
    Cell& cell = line.back();
    if (c == kEscape) {
      escaped = !escaped;
      continue;
    }
    if (!escaped && c == '\t') {
      line.emplace_back();
      continue;
    }
    if (!escaped && c == '\n') {
      lines.emplace_back();
      lines.back().emplace_back();
      continue;
    }
    cell.text.push_back(c);
    if (!isContinuationByte(c)) ++cell.width;
  }
  return lines;
}

class Formatter {
 public:
  Formatter(const std::vector<Line>& lines, const Options& options, std::string& out)
      : lines_(lines), options_(options), out_(out) {}

  // Lines [line0, line1) with the widths of the columns left of `widths_`
  // known: finds the blocks of lines that have a cell in the next column,
  // sizes that column for each block and goes on to the columns right of it.
  size_t Format(size_t line0, size_t line1) {
    const size_t column = widths_.size();
    for (size_t i = line0; i < line1; ++i) {
      if (column + 1 >= lines_[i].size()) continue;
      // A cell in this column: the lines before the block are complete.
      write(line0, i);
      line0 = i;
      size_t width = options_.minWidth;
      for (; i < line1 && column + 1 < lines_[i].size(); ++i) {
        width = std::max(width, lines_[i][column].width + options_.padding);
      }
      widths_.push_back(width);
      Format(line0, i);
      widths_.pop_back();
      // The line at i (if any) has no cell in this column: skipping it is
      // what looking at it would do.
      line0 = i;
    }
    write(line0, line1);
    return line1;
  }

 private:
  void write(size_t line0, size_t line1) {
    for (size_t i = line0; i < line1; ++i) {
      const Line& line = lines_[i];
      for (size_t j = 0; j < line.size(); ++j) {
        out_ += line[j].text;
        if (j < widths_.size() && j + 1 < line.size() && widths_[j] > line[j].width) {
          out_.append(widths_[j] - line[j].width, options_.padChar);
        }
      }
      if (i + 1 < lines_.size()) out_.push_back('\n');
    }
  }

  const std::vector<Line>& lines_;
  const Options& options_;
  std::string& out_;
  std::vector<size_t> widths_;
};

}  // namespace

std::string Align(std::string_view text, const Options& options) {
  const std::vector<Line> lines = split(text);
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  Formatter(lines, options, out).Format(0, lines.size());
  return out;
}

}  // namespace tarvix::tabwriter
