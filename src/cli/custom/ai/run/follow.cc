/*
 * Decides when following a finished job may stop and what the command then returns. One side
 * records the terminal job in the waiter, while the log follower keeps asking until() whether to
 * fetch again; a mutex guards the state they share. The drain wait bounds how long the caller
 * waits for that follower, and the terminal result turns the job's state into an error or success.
 */
#include "cli/custom/ai/run/follow.h"

#include <fmt/format.h>

#include "cli/errors/kinds.h"
#include "tarvix/ai/v1/job.pb.h"

namespace tarvix::airun {

void jobWaiter::markTerminal(std::shared_ptr<const ai::v1::Job> job) {
  std::lock_guard<std::mutex> lock(mu_);
  // The first job wins, so a later report cannot restart the grace period.
  if (job_) return;
  job_ = std::move(job);
  terminalAt_ = now_();
}

std::shared_ptr<const ai::v1::Job> jobWaiter::final() const {
  std::lock_guard<std::mutex> lock(mu_);
  return job_;
}

bool jobWaiter::until() {
  std::lock_guard<std::mutex> lock(mu_);
  // The null test comes first because terminalAt_ holds no recorded time before a job is set.
  if (!job_ || now_() - terminalAt_ < grace_) return false;
  // The first call after the grace returns false to allow one more fetch; the next returns true.
  if (!postGracePollRequested_) {
    postGracePollRequested_ = true;
    return false;
  }
  return true;
}

bool waitForLogDrain(const Context& done, const std::function<void()>& cancel, Clock::duration grace,
                     Clock::duration drain) {
  if (done.WaitDone(grace + drain)) return true;
  // Does not wait again after cancelling, so the follower may still be running on return.
  cancel();
  return false;
}

std::string jobStateName(int state) {
  // State_Name gives an empty string for a number outside the enum.
  if (!ai::v1::JobStatus::State_IsValid(state)) return std::to_string(state);
  return ai::v1::JobStatus::State_Name(static_cast<ai::v1::JobStatus::State>(state));
}

Error jobTerminalResult(const ai::v1::Job& job, std::string_view suffix) {
  const ai::v1::JobStatus& status = job.status();
  switch (status.state()) {
    case ai::v1::JobStatus::COMPLETED:
      return nullptr;
    case ai::v1::JobStatus::FAILED: {
      Error err = errors::New(fmt::format("job FAILED{}", suffix));
      const std::string& code = status.state_details().code();
      // Only a real process status passes through; the service's own
      // failures keep the plain failure status.
      if (status.has_exit_code() && status.exit_code() >= 1 && status.exit_code() <= 255 &&
          (code.empty() || code == "ContainerFailed")) {
        return clierrors::NewJobExitError(err, static_cast<int>(status.exit_code()));
      }
      return err;
    }
    case ai::v1::JobStatus::CANCELLED:
      return clierrors::NewCancelledByUserError(errors::New(fmt::format("job CANCELLED{}", suffix)));
    case ai::v1::JobStatus::ERROR:
      return clierrors::NewInternalError(errors::New(fmt::format("job ERROR{}", suffix)));
    default:
      return errors::New(fmt::format("job ended in unexpected state {}", jobStateName(status.state())));
  }
}

}  // namespace tarvix::airun
