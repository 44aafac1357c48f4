// Relays what a child process writes, which arrives in reads of any size, to
// a writer in whole pieces: a filter behind the writer (the secrets gate of
// standard error) then sees each held value whole, never cut between two
// reads of a pipe, nor between two lines that an echo wrapped it over.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "base/io/io.h"

namespace tarvix::io {

class LineRelay : public Writer {
 public:
  using Clock = std::chrono::steady_clock;

  // Past this much a text is passed on in parts: a child that never ends a
  // line cannot make the relay hold all it writes.
  static constexpr size_t kMaxHeld = size_t{64} << 10;
  // What the relay keeps back of a text it passes on in parts: more than
  // any form of a held value spans (the hex or percent form of the longest
  // value searched in all forms, with the line breaks of an echo that wraps
  // it), so that none is cut.
  static constexpr size_t kTail = kMaxHeld / 2;
  // How long a child writing without a pause waits for its lines to be
  // passed on: the relay then passes all but the last line, which may hold
  // the start of a value the next line goes on with.
  static constexpr std::chrono::milliseconds kMaxDelay{200};
  // How long without output counts as a pause of the child (Tick): a line
  // the child ended is not kept waiting for its next words.
  static constexpr std::chrono::milliseconds kQuiet{50};

  explicit LineRelay(Writer& to, std::function<Clock::time_point()> now = Clock::now)
      : to_(to), now_(std::move(now)) {}
  // Holds data; passes on what no later read can change: all but a tail of
  // kTail once more than kMaxHeld is held, or all but the last line once
  // the oldest byte held is kMaxDelay old. A cut never falls inside a
  // value that the gate hides; at a line end (LF or CR, as a progress
  // display redraws its line) where it can.
  Error Write(std::string_view data) override;
  int Fd() const override { return to_.Fd(); }
  // Whether a line the child ended is held, which a pause passes on.
  bool HoldsLines() const { return lastEnd_ != std::string::npos; }
  // The child paused: passes on what is held up to the last line end, off
  // any held value as Write does. What follows it waits on, as a value the
  // child writes in two pieces may stand there.
  Error Pause();
  // Pause once kQuiet has passed since the last write. A caller that waits
  // for output calls it after each wait, waiting no longer than kQuiet
  // while HoldsLines.
  Error Tick();
  // Passes on all that is held: at the child's end.
  Error Flush();

 private:
  // Passes on held_ up to cut, moved off any held value it falls inside.
  Error passUpTo(size_t cut);
  // Notes the line ends of held_ from `from` on, which was just appended:
  // each byte is looked at once, however long the line it belongs to.
  void noteLineEnds(size_t from);
  // The last line end before limit.
  size_t lastLineEndBefore(size_t limit) const;

  Writer& to_;
  std::function<Clock::time_point()> now_;
  std::string held_;
  // Where the last two line ends of held_ stand (the LF of a CR LF pair,
  // which counts as one); npos where there are fewer.
  size_t lastEnd_ = std::string::npos;
  size_t prevEnd_ = std::string::npos;
  Clock::time_point heldSince_{};
  Clock::time_point lastWrite_{};
};

}  // namespace tarvix::io
