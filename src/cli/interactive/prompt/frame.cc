/*
 * Keeps a block of terminal lines current by remembering the cursor's row within it: a redraw goes
 * up that many rows, erases to the end of the screen and writes anew. Draw sets this state; Clear
 * and Finish reset it, so the next Draw starts a new block where the cursor stands.
 */
#include "cli/interactive/prompt/frame.h"

#include <algorithm>

#include "base/rawterm/ansi.h"
#include "base/rawterm/chars.h"

namespace tarvix::interactive {

namespace ansi = rawterm::ansi;

Frame::Frame(io::Writer& out, bool live, std::function<int()> width)
    : out_(out), live_(live), width_(std::move(width)) {}

std::string Frame::backToTop() const {
  if (!drawn_) return "";
  return ansi::CursorUp(cursorRow_) + "\r" + std::string(ansi::kClearToScreenEnd);
}

Error Frame::Draw(const std::vector<std::string>& lines, int row, int col) {
  if (!live_) return Error();
  int width = width_ ? width_() : 0;
  // One column stays free so a full line does not wrap the cursor.
  size_t room = width > 1 ? static_cast<size_t>(width - 1) : 0;
  std::string s = backToTop();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) s += "\r\n";
    s += room > 0 ? rawterm::CropVisible(lines[i], room) : lines[i];
  }
  int last = lines.empty() ? 0 : static_cast<int>(lines.size()) - 1;
  // Writing the lines leaves the cursor on the last one, so a move to a requested row counts from
  // there: with three lines and row 0 it goes up 2.
  cursorRow_ = last;
  if (row >= 0) {
    row = std::min(row, last);
    if (room > 0) col = std::min(col, static_cast<int>(room));
    s += ansi::CursorUp(last - row) + "\r" + ansi::CursorForward(col);
    cursorRow_ = row;
  }
  drawn_ = true;
  return out_.Write(s);
}

Error Frame::Clear() {
  if (!live_ || !drawn_) return Error();
  std::string s = backToTop();
  drawn_ = false;
  cursorRow_ = 0;
  return out_.Write(s);
}

// Final lines are not cropped: no later call goes back over them, so wrapping cannot upset the row
// count.
Error Frame::Finish(const std::vector<std::string>& lines) {
  std::string s = live_ ? backToTop() : "";
  for (const std::string& l : lines) {
    s += l;
    s += live_ ? "\r\n" : "\n";
  }
  drawn_ = false;
  cursorRow_ = 0;
  return out_.Write(s);
}

Error Frame::Note(const std::string& line) {
  if (live_) return Error();
  return out_.Write(line + "\n");
}

}  // namespace tarvix::interactive
