// The state and frames of the operation progress view: a header, the
// operation's progress steps and a main line with a spinner, a counter, a
// bar and elapsed and remaining times. The model only holds state and draws
// frames; the loop that polls, ticks and reads keys is in wait.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "cli/interactive/operationwait/progress_line.h"

namespace tarvix::operations {
class Operation;
}  // namespace tarvix::operations

namespace tarvix::operationwait {

struct WorkDoneSnapshot {
  int64_t done = 0;
  int64_t total = 0;  // always > 0
};

struct StepSnapshot {
  std::string Description;
  TimePoint StartedAt{};
  TimePoint FinishedAt{};
  std::optional<WorkDoneSnapshot> WorkDone;
};

struct TrackerSnapshot {
  std::string Description;
  TimePoint StartedAt{};
  TimePoint EstimatedFinishedAt{};
  TimePoint FinishedAt{};
  std::optional<WorkDoneSnapshot> WorkDone;
  std::vector<StepSnapshot> Steps;
};

// At most `limit` steps: the ones still running first when they fill the
// limit; otherwise the latest finished ones (the oldest of them first)
// above all the unfinished ones.
std::vector<StepSnapshot> selectSteps(std::vector<StepSnapshot> steps, int limit);

// "cancelled by user": the wait was stopped with Ctrl+C. One shared value,
// a plain error of none of the CLI's error kinds.
Error ErrCancelledByUser();

class ProgressModel {
 public:
  // barFrames: the bar's characters (see renderPlainBar).
  ProgressModel(std::shared_ptr<operations::Operation> op, LineSettings settings, std::string barFrames,
                TimePoint now);

  // Reads the operation's description, ID and progress tracker again.
  void refreshSnapshot();
  // The next spinner frame.
  void SpinnerTick(TimePoint now);
  void Resize(int width, int height);
  // A poll ended. Returns true when the view ends: the poll failed (a
  // request time-out is not a failure) or the operation is done.
  bool PollResult(const Error& err, TimePoint now);
  // Ctrl+C: the view ends with ErrCancelledByUser().
  void Interrupt();
  // The operation is done: its own outcome becomes the result.
  void MarkDone();

  // The frame: each line ended by "\n".
  std::string View() const;
  // Why the view ended: the stop reason, else the operation's own outcome.
  Error Outcome() const { return err_ ? err_ : doneErr_; }

  bool done() const { return done_; }
  bool stopped() const { return static_cast<bool>(err_); }
  int width() const { return width_; }
  int height() const { return height_; }

  // Line renderers (exposed for tests).
  std::string headerLine(int width) const;
  std::string renderSpinnerLine(int width) const;
  std::string renderDoneLine(int width) const;
  std::string renderStoppedLine(int width) const;
  std::string renderMainProgress(int width, TimePoint now) const;
  std::vector<std::string> renderSteps(int width, int height) const;
  std::string renderStepLine(const StepSnapshot& step, int width, const std::string& frame, bool opFinished) const;

 private:
  bool finishedSuccessfully() const { return done_ && !doneErr_; }
  std::string label(const char* fallback) const;
  // The counter (its head made by headOf), the bar unless done, the label
  // and the suffix; the bar coloured.
  std::string workLine(int width, const WorkDoneSnapshot& wd, bool done, const std::string& label,
                       const std::string& suffix,
                       const std::function<std::string(const std::string&)>& headOf) const;

  std::shared_ptr<operations::Operation> op_;
  LineSettings s_;
  std::string barFrames_;
  int width_ = 0;
  int height_ = 0;
  TimePoint now_{};
  bool trackerSeen_ = false;
  TrackerSnapshot snapshot_;
  std::string opDesc_;
  std::string opID_;
  bool done_ = false;
  Error doneErr_;
  Error err_;
};

}  // namespace tarvix::operationwait
