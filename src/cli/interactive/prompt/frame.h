// A block of lines drawn at the cursor and redrawn in place as a prompt
// changes: the cursor goes back to the block's first line, everything below
// is erased and the new lines are written. Lines are cut to the terminal's
// width so that none wraps and the block keeps its height.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "base/io/io.h"

namespace tarvix::interactive {

class Frame {
 public:
  // width gives the terminal's columns (0: unknown, nothing is cut).
  // Without `live`, nobody watches: only final lines and notes are written.
  Frame(io::Writer& out, bool live, std::function<int()> width);

  // Replaces the block; the cursor goes to (row, col) of it, or stays at the
  // end of the last line when row is negative.
  Error Draw(const std::vector<std::string>& lines, int row = -1, int col = 0);
  // Erases the block; the cursor stays at the start of its first line.
  Error Clear();
  // Replaces the block with its final lines, left in place, and moves below.
  Error Finish(const std::vector<std::string>& lines);
  // Without `live`: writes a line that explains why the prompt asks again.
  Error Note(const std::string& line);

  bool live() const { return live_; }

 private:
  std::string backToTop() const;

  io::Writer& out_;
  bool live_;
  std::function<int()> width_;
  bool drawn_ = false;
  int cursorRow_ = 0;
};

}  // namespace tarvix::interactive
