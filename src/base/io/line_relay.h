// Relays what a child process writes, which arrives in reads of any size, to
// a writer in whole lines: a filter behind the writer (the secrets gate of
// standard error) then sees each line whole, never a value cut between two
// reads of a pipe.
#pragma once

#include <string>
#include <string_view>

#include "base/io/io.h"

namespace tarvix::io {

class LineRelay : public Writer {
 public:
  // A line longer than this is passed on in parts: a child that never ends
  // a line cannot make the relay hold all it writes.
  static constexpr size_t kMaxHeld = size_t{64} << 10;

  explicit LineRelay(Writer& to) : to_(to) {}
  // Passes on, in one write, everything up to the last line end (LF or CR,
  // as a progress display redraws its line) of what is held and data;
  // holds the rest.
  Error Write(std::string_view data) override;
  int Fd() const override { return to_.Fd(); }
  // Passes on what is held: the child's last line, which it did not end.
  Error Flush();

 private:
  Writer& to_;
  std::string held_;
};

}  // namespace tarvix::io
