/*
 * Turns the state of a long-running operation into text frames for the terminal. The operation's
 * tracker is copied into a plain snapshot at construction and after polls, and the drawing code
 * works from that copy together with the size, the clock and the spinner position. Ticks, resizes,
 * poll results and interrupts change this state; drawing is const and changes none of it. Two
 * separate facts end a view: an error that stopped the waiting, which takes precedence everywhere,
 * and the operation's own end, which may be a success or a failure. The model does not poll, so
 * the operation must have been polled before a result is handed in.
 */
#include "cli/interactive/operationwait/progress_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/text/quote.h"
#include "cli/interactive/operationwait/options.h"
#include "sdk/operations/operation.h"
#include "sdk/pipeline/timeout.h"
#include "tarvix/common/v1/progress_tracker.pb.h"

namespace tarvix::operationwait {

namespace {

// Maps a missing time to the zero TimePoint, so the rest of the code has one test for it,
// isZeroTime.
TimePoint orZero(const std::optional<operations::Time>& t) { return t ? TimePoint(*t) : TimePoint{}; }

std::optional<WorkDoneSnapshot> workDoneFromProto(
    const std::shared_ptr<const common::v1::ProgressTracker_WorkDone>& wd) {
  // Upholds the snapshot's rule that total is above 0. Work without a usable total is treated as
  // no work at all, and its line then shows neither counter nor bar.
  if (!wd || wd->total_tick_count() <= 0) return std::nullopt;
  return WorkDoneSnapshot{wd->done_tick_count(), wd->total_tick_count()};
}

TrackerSnapshot snapshotFromTracker(const operations::OperationProgressTracker& t) {
  TrackerSnapshot s;
  s.Description = t.Description();
  s.StartedAt = orZero(t.StartedAt());
  s.EstimatedFinishedAt = orZero(t.EstimatedFinishedAt());
  s.FinishedAt = orZero(t.FinishedAt());
  s.WorkDone = workDoneFromProto(t.WorkDone());
  for (const auto& step : t.Steps()) {
    if (!step) continue;
    s.Steps.push_back(StepSnapshot{step->Description(), orZero(step->StartedAt()), orZero(step->FinishedAt()),
                                   workDoneFromProto(step->WorkDone())});
  }
  return s;
}

std::string counterText(int64_t value, int64_t total, double ratio) {
  // The percentage is rounded down, so 2 of 3 reads 66% and 100% does not appear before the ratio
  // reaches 1.
  return fmt::format("{}/{} {}%", value, total, static_cast<int64_t>(std::floor(100 * ratio)));
}

// The time a poll failure that only ran out of the SDK's own request limit:
// polling simply goes on.
bool isTimeout(const Error& err) { return errors::As<pipeline::TimeoutError>(err) != nullptr; }

}  // namespace

Error ErrCancelledByUser() {
  // A plain error, of none of the CLI's kinds: the command that waited
  // reports it with the IDs of the calls it made (the operation it started
  // may still run) and exits with the status of an error no rule knows.
  static const Error err = errors::New("cancelled by user");
  return err;
}

std::vector<StepSnapshot> selectSteps(std::vector<StepSnapshot> steps, int limit) {
  // Must come before the cast to size_t below, where a negative limit would turn into a huge one.
  if (limit <= 0) return {};
  std::vector<StepSnapshot> finished, unfinished;
  for (auto& s : steps) (isZeroTime(s.FinishedAt) ? unfinished : finished).push_back(std::move(s));
  std::sort(unfinished.begin(), unfinished.end(), [](const StepSnapshot& a, const StepSnapshot& b) {
    if (a.StartedAt != b.StartedAt) return a.StartedAt < b.StartedAt;
    return a.Description < b.Description;
  });
  // Latest finished first, so that the steps worth keeping stand at the front for the cut below.
  std::sort(finished.begin(), finished.end(), [](const StepSnapshot& a, const StepSnapshot& b) {
    if (a.FinishedAt != b.FinishedAt) return a.FinishedAt > b.FinishedAt;
    return a.Description < b.Description;
  });
  size_t lim = static_cast<size_t>(limit);
  if (unfinished.size() >= lim) {
    unfinished.resize(lim);
    return unfinished;
  }
  // The subtraction can't wrap, because the branch above returned when the unfinished steps filled
  // the limit. With limit 5, two unfinished steps and finish times 10, 20, 30 and 40, k is 3: the
  // copy holds 40, 30, 20, and the reversal makes it 20, 30, 40.
  size_t k = std::min(finished.size(), lim - unfinished.size());
  std::vector<StepSnapshot> out(finished.begin(), finished.begin() + static_cast<long>(k));
  std::reverse(out.begin(), out.end());
  for (auto& s : unfinished) out.push_back(std::move(s));
  return out;
}

// The operation must not be null: the body reads it at once, so that a frame can be drawn before
// the first poll.
ProgressModel::ProgressModel(std::shared_ptr<operations::Operation> op, LineSettings settings, std::string barFrames,
                             TimePoint now)
    : op_(std::move(op)), s_(std::move(settings)), barFrames_(std::move(barFrames)), now_(now) {
  s_.spinner = 0;
  refreshSnapshot();
}

// Once a tracker has been seen, a later answer without one leaves the last snapshot in place, and
// trackerSeen_ is never reset. The view therefore does not fall back from the tracker layout to
// the single line.
void ProgressModel::refreshSnapshot() {
  opDesc_ = op_->Description();
  // The ID goes into the header without passing through sanitizeDescription, so its control
  // characters are escaped here, before they can act on the terminal.
  opID_ = text::EscapeControls(op_->ID());
  if (auto tracker = op_->ProgressTracker()) {
    trackerSeen_ = true;
    snapshot_ = snapshotFromTracker(*tracker);
  } else if (!trackerSeen_) {
    snapshot_ = TrackerSnapshot{};
    snapshot_.Description = opDesc_;
    snapshot_.StartedAt = TimePoint(op_->CreatedAt());
  }
}

void ProgressModel::SpinnerTick(TimePoint now) {
  // The check also guards the modulo, which must not divide by zero when there are no frames.
  if (!s_.spinnerFrames.empty()) s_.spinner = (s_.spinner + 1) % s_.spinnerFrames.size();
  now_ = now;
}

void ProgressModel::Resize(int width, int height) {
  width_ = width;
  height_ = height;
}

// On a real failure the snapshot and the clock stay as they were, and the last known progress is
// drawn as stopped. A time-out takes the normal path, including the check for a finished
// operation. The refresh comes before MarkDone so that the final frame shows the tracker's last
// state.
bool ProgressModel::PollResult(const Error& err, TimePoint now) {
  if (err && !isTimeout(err)) {
    err_ = err;
    return true;
  }
  refreshSnapshot();
  now_ = now;
  if (op_->Done()) {
    MarkDone();
    return true;
  }
  return false;
}

void ProgressModel::Interrupt() { err_ = ErrCancelledByUser(); }

// Neither polls nor refreshes, so it also serves an operation that was done before the wait began.
// An empty doneErr_ together with done_ is what finishedSuccessfully takes as success.
void ProgressModel::MarkDone() {
  done_ = true;
  doneErr_ = operations::NewError(op_);
}

// Tries the tracker's description, then the operation's, then the fallback. Emptiness is tested
// after cleaning, since a description may have nothing left by then.
std::string ProgressModel::label(const char* fallback) const {
  std::string l = sanitizeDescription(snapshot_.Description, s_.ellipsis);
  if (l.empty()) l = sanitizeDescription(opDesc_, s_.ellipsis);
  if (l.empty()) l = fallback;
  return l;
}

std::string ProgressModel::View() const {
  std::string out;
  // No size is known until the first Resize. Until then the frame is a single line for an assumed
  // 80 columns, without header or steps.
  if (width_ <= 0 || height_ <= 0) {
    if (err_) return renderStoppedLine(80) + "\n";
    return (done_ ? renderDoneLine(80) : renderSpinnerLine(80)) + "\n";
  }
  std::string header = headerLine(width_);
  if (!header.empty()) out += header + "\n";
  if (trackerSeen_) {
    for (const auto& line : renderSteps(width_, height_)) out += line + "\n";
    // The system clock steps in only when the model has been given no time; otherwise a frame
    // depends on stored state alone.
    out += renderMainProgress(width_, isZeroTime(now_) ? TimePoint(std::chrono::system_clock::now()) : now_) + "\n";
  } else if (err_) {
    out += renderStoppedLine(width_) + "\n";
  } else {
    out += (done_ ? renderDoneLine(width_) : renderSpinnerLine(width_)) + "\n";
  }
  return out;
}

std::string ProgressModel::headerLine(int width) const {
  std::string h;
  if (err_) {
    // The operation goes on without us watching; never worded as finished.
    h = opID_.empty() ? "Stopped waiting for the operation; it may still be running"
                      : fmt::format("Stopped waiting for operation {}; it may still be running", opID_);
  } else if (done_) {
    const char* status = doneErr_ ? "failed" : "completed successfully";
    h = opID_.empty() ? fmt::format("Operation {}", status) : fmt::format("Operation {}: {}", status, opID_);
  } else if (!opID_.empty()) {
    h = fmt::format("Waiting for operation {}", opID_);
  } else if (std::string d = sanitizeDescription(opDesc_, s_.ellipsis); !d.empty()) {
    h = fmt::format("Waiting for operation: {}", d);
  } else {
    h = "Waiting for operation";
  }
  return s_.truncateEllipsis(h, width);
}

std::string ProgressModel::renderSpinnerLine(int width) const {
  std::string l = label("Waiting");
  std::string frame = s_.spinnerFrame();
  if (frame.empty()) return s_.truncateEllipsis(l, width);
  int frameLen = static_cast<int>(runeLen(frame));
  int room = width - frameLen - 1;
  if (room <= 0) return frame;
  // The label is cut before the frame is added, so the spinner stays visible on a narrow terminal.
  // At 80 columns with a frame of two characters, the label gets 77.
  std::string line = s_.truncateEllipsis(l, room) + " " + frame;
  if (s_.colorAvailable) {
    line = colorizeRange(line, static_cast<int>(runeLen(line)) - frameLen, frameLen, s_.colorStyles.Spinner);
  }
  return line;
}

std::string ProgressModel::renderDoneLine(int width) const {
  std::string l = label("Done");
  if (done_) l = fmt::format("{}: {}", doneErr_ ? "failed" : "completed successfully", l);
  return s_.truncateEllipsis(l, width);
}

std::string ProgressModel::renderStoppedLine(int width) const {
  return s_.truncateEllipsis(fmt::format("stopped waiting: {}", label("Waiting")), width);
}

std::string ProgressModel::renderMainProgress(int width, TimePoint now) const {
  // A failed operation is not finished in this sense: its counter and bar stay where they stood,
  // and it gets no tick.
  bool finished = finishedSuccessfully();
  std::string l = label("Working");
  TimePoint start = snapshot_.StartedAt;
  if (isZeroTime(start)) start = TimePoint(op_->CreatedAt());
  std::string suffix =
      finished ? formatElapsedOnly(start, now) : formatTimeSuffix(start, snapshot_.EstimatedFinishedAt, now);
  // A stopped view has no spinner that turns: it says so in its place.
  std::string prefix = err_ ? "stopped waiting" : s_.mainSpinnerPrefix(finished);
  // An empty frame makes both lengths below 0, which keeps colorizeSpinnerPrefix from colouring
  // the first letters of "stopped waiting".
  std::string frame = err_ ? "" : s_.spinnerFrame();
  int spinnerLen = static_cast<int>(runeLen(frame));
  int tickLen = tickmarkLen(frame, s_.finishedTickmark);
  if (snapshot_.WorkDone) {
    std::string line = workLine(width, *snapshot_.WorkDone, finished, l, suffix, [&](const std::string& counter) {
      return addSpinnerPrefix(prefix, counter);
    });
    return s_.colorizeSpinnerPrefix(line, finished, spinnerLen, tickLen);
  }
  std::string line = s_.buildLine(width, prefix, l, suffix);
  return s_.colorizeSpinnerPrefix(line, finished, spinnerLen, tickLen);
}

std::string ProgressModel::workLine(int width, const WorkDoneSnapshot& wd, bool done, const std::string& label,
                                    const std::string& suffix,
                                    const std::function<std::string(const std::string&)>& headOf) const {
  // Done work counts as complete even if the last tracker lagged behind: 3 of 10 becomes "10/10
  // 100%". For running work only the ratio is clamped, so 12 of 10 would read "12/10 100%".
  int64_t value = done ? wd.total : wd.done;
  double ratio = clamp01(safeFraction(value, wd.total));
  std::string head = headOf(counterText(value, wd.total, ratio));
  // Finished work shows its full count and no bar.
  std::string bar = done ? "" : renderPlainBar(barWidthForTerminal(width), barFrames_, ratio);
  std::string line = s_.buildLineWithBar(width, head, bar, label, suffix);
  // The bar is coloured before the callers colour the spinner prefix. The prefix lies to the left,
  // so its positions still hold afterwards; in the other order the added escape sequences would
  // shift the bar's start.
  if (s_.colorAvailable && !bar.empty()) {
    line = colorizeRange(line, barStart(head), static_cast<int>(runeLen(bar)), s_.colorStyles.Progress);
  }
  return line;
}

std::vector<std::string> ProgressModel::renderSteps(int width, int height) const {
  // Five rows are held back, two of them for the header and the main line. A terminal of 10 rows
  // thus shows at most 5 steps, and one of 5 rows shows none.
  int limit = height - 5;
  if (limit <= 0 || snapshot_.Steps.empty()) return {};
  std::vector<std::string> out;
  // A stopped view shows no turning frame beside unfinished steps.
  std::string frame = err_ ? std::string(runeLen(s_.spinnerFrame()), ' ') : s_.spinnerFrame();
  for (const auto& step : selectSteps(snapshot_.Steps, limit)) {
    out.push_back(renderStepLine(step, width, frame, finishedSuccessfully()));
  }
  return out;
}

std::string ProgressModel::renderStepLine(const StepSnapshot& step, int width, const std::string& frame,
                                          bool opFinished) const {
  std::string l = sanitizeDescription(step.Description, s_.ellipsis);
  if (l.empty()) l = "Working";
  // The success of the whole operation marks each step as done, even one whose finish time never
  // arrived. After a failure or a stop, the step's own finish time decides.
  bool stepDone = opFinished || !isZeroTime(step.FinishedAt);
  std::string mark = stepDone ? finishedMark(frame, s_.finishedTickmark) : frame;
  std::string head = mark + " - ";
  int spinnerLen = static_cast<int>(runeLen(frame));
  int tickLen = tickmarkLen(frame, s_.finishedTickmark);
  if (step.WorkDone) {
    std::string line =
        workLine(width, *step.WorkDone, stepDone, l, "", [&](const std::string& counter) { return head + counter; });
    line = s_.colorizeSpinnerPrefix(line, stepDone, spinnerLen, tickLen);
    return s_.padLineIfColor(line, width);
  }
  int room = width - static_cast<int>(runeLen(head));
  std::string line;
  // The head alone fills the width, so it is cut without an ellipsis and the label is left out.
  if (room < 1) {
    line = truncateEllipsis(head, width, "");
  } else {
    line = head + s_.truncateEllipsis(l, room);
    if (!(stepDone && s_.colorAvailable)) line = truncateEllipsis(line, width, "");
  }
  line = s_.colorizeSpinnerPrefix(line, stepDone, spinnerLen, tickLen);
  return s_.padLineIfColor(line, width);
}

}  // namespace tarvix::operationwait
