// A spinner that shows the CLI is busy with calls whose duration the user
// cannot see. It draws only when standard output is a terminal.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/io/io.h"

namespace tarvix::interactive {

// One dot moving in and out, then an empty frame.
inline constexpr std::array<std::string_view, 6> kSpinnerFrames = {".  ", ".. ", "...", " ..", "  .", "   "};
inline constexpr std::chrono::milliseconds kSpinnerInterval{300};

struct SpinnerOptions {
  std::shared_ptr<io::Writer> writer;  // standard output when unset
  bool hideCursor = true;              // the cursor is hidden while spinning
  std::string suffix;                  // shown after the frame, such as " waiting for the assistant"
  // False with --no-progress: no spinner at all.
  bool progressEnabled = true;
  // Whether standard output is a terminal; found out from the process's
  // standard output when unset.
  std::optional<bool> stdoutIsTerminal;
};

// Stops the spinner and erases its line. Only the first call acts; it may
// come from any thread.
using StopSpinner = std::function<void()>;

// Starts the spinner, which draws its first frame before this returns and
// then a frame every interval from a task of its own. Every frame replaces
// the previous one on the same line: a carriage return, the frame in white
// and the suffix. The spinner also stops when the last copy of the returned
// function goes away.
StopSpinner StartSpinner(SpinnerOptions opts);

}  // namespace tarvix::interactive
