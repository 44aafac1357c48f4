/*
 * Runs the update check on a detached thread while a command does its work, and adds a warning at
 * the end if the check found another release. PreRunE starts the thread and PostRunE collects from
 * it; the two meet in a Slot that both hold through a shared pointer, so the thread can finish
 * even after the checker is gone. A global count of running threads tells the process whether one
 * is still at work.
 */
#include "cli/update/checker.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "base/env/env.h"
#include "cli/aiassistant/assistant_env.h"
#include "cli/core/deps.h"
#include "cli/headers/container.h"
#include "cli/update/check.h"
#include "cli/version/version.h"
#include "tarvix/common/v1/warning.pb.h"

namespace tarvix::update {

// Room for exactly one result, so the task never waits for a reader.
struct UpdateChecker::Slot {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<CheckResult> result;

  void Put(CheckResult r) {
    {
      // Released before the notify, so a woken reader does not run straight into a held lock.
      std::lock_guard<std::mutex> lock(mu);
      result = std::move(r);
    }
    cv.notify_all();
  }
  std::optional<CheckResult> Take(Clock::duration wait) {
    std::unique_lock<std::mutex> lock(mu);
    // The condition is tested before any waiting, so a result already there is returned at once
    // and a wait of zero is a mere look. It also covers wake-ups without a result.
    cv.wait_for(lock, wait, [&] { return result.has_value(); });
    return result;
  }
};

namespace {

// A count and not a flag, since several checkers may have threads at the same time.
std::atomic<int> runningChecks{0};

bool checkDisabled() {
  if (!env::ProcessEnv()->Get("TARVIX_CLI_TEST").empty()) return true;
  return aiassistant::IsValidateOnly();
}

}  // namespace

Error UpdateChecker::PreRunE(command::Command& cmd, const command::Args&) {
  if (checkDisabled()) return Error();
  auto deps = cli::GetDepsFromContext(cmd.GetContext());
  if (!deps.ok()) return deps.error();

  res_ = std::make_shared<Slot>();
  start_ = Clock::now();
  auto slot = res_;
  std::shared_ptr<log::Logger> logger = (*deps)->Logger;
  // The context and the path are copied, because the command may be gone before the thread is.
  Context parent = cmd.GetContext();
  std::string path = cmd.CommandPath();
  // Detached: a process that is done with its command does not wait for the
  // network. The task owns everything it touches.
  runningChecks.fetch_add(1);
  // The count has been raised by now, so there is no moment at which the thread runs uncounted.
  std::thread([slot, logger, parent, path]() mutable {
    {
      // The derived context lives in this inner block so that it is gone before the count drops.
      auto [ctx, cancel] = parent.WithTimeout(std::chrono::seconds(5));
      ctx = WithBackgroundOriginCallsite(ctx, path);
      auto result = Check(ctx, *logger, false);
      if (!result.ok()) logger->Warn("check update failed", log::Err(result.error()));
      // A failed check puts an empty result, so that PostRunE does not sit out its 5 s for
      // nothing.
      slot->Put(result.ok() ? *result : CheckResult{});
      cancel();
    }
    // Everything the task holds goes before it counts as finished.
    slot.reset();
    logger.reset();
    parent = Context();
    runningChecks.fetch_sub(1);
  }).detach();
  return Error();
}

bool BackgroundCheckRunning() { return runningChecks.load() > 0; }

Error UpdateChecker::PostRunE(command::Command& cmd, const command::Args&) {
  if (checkDisabled()) return Error();
  auto deps = cli::GetDepsFromContext(cmd.GetContext());
  if (!deps.ok()) return deps.error();
  // PreRunE did not start a check, for instance because it was switched off at that time.
  if (!res_) return Error();
  const log::Logger& logger = *(*deps)->Logger;

  std::optional<CheckResult> result;
  // After a command of 1.2 s this waits up to 5 s more; after one of 0.3 s the result is used only
  // if it is already there.
  if (Clock::now() - start_ >= std::chrono::seconds(1)) {
    result = res_->Take(std::chrono::seconds(5));
    if (!result) logger.Debug("check is too long, skip it");
  } else {
    result = res_->Take(Clock::duration::zero());
    if (!result) {
      logger.Debug("short command, don't wait for check result.");
      return Error();
    }
  }
  // Covers a timeout, a failed check, a skipped one and an up-to-date version alike.
  if (!result || !result->outdated) return Error();

  auto current = cli::Version(false);
  std::string currentText = "unknown";
  if (current.ok()) {
    currentText = *current;
  } else {
    logger.Error("failed to get current version", log::Err(current.error()));
  }
  auto container = headers::ContainerFromContext(cmd.GetContext());
  if (!container) return Error();
  auto warnings = std::make_shared<common::v1::Warnings>();
  *warnings->add_warnings() = *NewVersionAvailableWarning(currentText, result->updateTo);
  container->AddTrailers(headers::Trailers{warnings});
  return Error();
}

}  // namespace tarvix::update
