// The settings of one operation wait: where the view draws, whether it runs
// at all, colour, and the fixed marks, frames and styles of the view.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/io/io.h"
#include "base/term/terminal.h"
#include "cli/interactive/operationwait/progress_line.h"

namespace tarvix::log {
class Logger;
}  // namespace tarvix::log

namespace tarvix::operationwait {

// Finished work, appended where a text is cut, the pad of coloured lines.
inline constexpr std::string_view kFinishedTickmark = "\u2713";
inline constexpr std::string_view kEllipsis = "\u2026";
inline constexpr std::string_view kPadLineSymbol = " ";
// Left cap, empty cell, eight levels from one eighth to full, right cap.
inline constexpr std::string_view kProgressBarFrames = "▕ ▏▎▍▌▋▊▉█▏";
inline constexpr std::chrono::milliseconds kSpinnerTick{300};
const std::vector<std::string>& spinnerFrames();

// What a caller says about a wait; everything may stay unset.
struct WaitOptions {
  // The view's stream; standard output when unset.
  std::shared_ptr<io::Writer> writer;
  // Run the progress view. Default: standard output is a terminal. Never
  // with progress output switched off.
  std::optional<bool> interactive;
  // Colour may be used. Default: standard output is a terminal.
  std::optional<bool> color;
  // False with --no-progress; read from the global flags when unset.
  std::optional<bool> progressEnabled;
  // Whether standard output is a terminal; probed when unset.
  std::optional<bool> stdoutIsTerminal;
  // The logger of the feedback suggestion; the context's bundle's when
  // unset.
  std::shared_ptr<log::Logger> logger;
  // Where Ctrl+C is read from: standard input when it is a terminal when
  // unset; -1 reads no keys.
  std::optional<int> keyFd;
  // The terminal size the view draws for; probed from the writer and
  // standard output (and followed on resizes) when unset.
  std::optional<term::Size> size;
};

struct ResolvedOptions {
  std::shared_ptr<io::Writer> writer;
  std::shared_ptr<log::Logger> logger;
  bool interactive = false;
  LineSettings line;  // colour, styles, frames, marks
  std::string progressBarFrames;
  int keyFd = -1;
  std::optional<term::Size> size;
};

// The styles of the view: finished progress and marks green, progress
// under way and the spinner yellow.
ColorStyles defaultColorStyles();
// Fills every unset style with its default.
void normalizeColorStyles(ColorStyles& styles);

ResolvedOptions resolveOptions(const WaitOptions& opts, const std::shared_ptr<log::Logger>& contextLogger);

// The description on one line: the secrets the process holds hidden,
// carriage returns removed, everything from the first line feed on
// replaced by the ellipsis, other control characters escaped
// (text::EscapeControls).
std::string sanitizeDescription(std::string_view description, std::string_view ellipsis);

}  // namespace tarvix::operationwait
