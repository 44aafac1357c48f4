// The occasional invitation to share feedback: shown to people who use the
// cloud commands often, at most once in six days, never when switched off.
// A small state file in the configuration directory remembers the recent
// eligible commands, the last print and the switch.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/io/io.h"
#include "base/log/logger.h"
#include "base/text/rfc3339.h"

namespace tarvix::feedback {

// Set to point tests (or a private installation) at another feedback page.
inline constexpr const char* kFeedbackURLEnv = "TARVIX_FEEDBACK_URL";
// The most of the state file that ReadState reads, and so the most that
// WriteState writes.
inline constexpr size_t kStateFileSizeLimit = size_t{1} << 20;

// The feedback page: $TARVIX_FEEDBACK_URL when set, else the maker's form.
std::string FeedbackFormURL();

struct State {
  bool Disabled = false;
  text::TimePoint LastPrintedAt{};  // zero: never
  std::vector<text::TimePoint> AcceptedCommandAt;
};

// What the decision depends on besides the state file.
struct Surroundings {
  bool interactive = false;  // standard input and output are terminals
  bool ci = false;           // a CI service runs us
  bool noProgress = false;   // --no-progress
  bool color = false;        // --color
  text::TimePoint now{};
};
// The process's own.
Surroundings CurrentSurroundings();

// Records an eligible command and marks the context when this run may print
// the invitation. The logger may be null.
Context PrepareContext(const Context& ctx, const log::Logger* logger);
Context PrepareContextIn(const Context& ctx, const log::Logger* logger, const Surroundings& s);

// Prints the invitation at most once per marked run and records the print.
void MaybePrint(const Context& ctx, const log::Logger* logger, io::Writer* stream);
void MaybePrintIn(const Context& ctx, const log::Logger* logger, io::Writer* stream, const Surroundings& s);

// Prints the invitation whenever it may be shown, recording nothing.
void MaybePrintUntracked(const Context& ctx, const log::Logger* logger, io::Writer* stream);
void MaybePrintUntrackedIn(const Context& ctx, const log::Logger* logger, io::Writer* stream,
                           const Surroundings& s);

// Records a print now: the six-day pause starts and the command times go.
Error MarkPrinted();
Error MarkPrintedAt(text::TimePoint now);

// The whole state file, written with mode 0644 when created.
Error WriteState(bool disabled, text::TimePoint lastPrintedAt, const std::vector<text::TimePoint>& accepted);
// A missing file is an error here; an empty one is the empty state.
Result<State> ReadState();
// A missing file gives the empty state.
Result<State> ReadStateOrDefault();
// ~/.tarvix/.feedback_suggestion.yaml
Result<std::string> StateFilePath();

}  // namespace tarvix::feedback
