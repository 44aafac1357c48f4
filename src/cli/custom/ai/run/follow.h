// Pieces of following a job to its end that the poller, the log follower
// and the interrupt watcher share: the waiter that records the terminal
// job, the bounded wait for the last log lines and the terminal result.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/context/context.h"
#include "base/errors/errors.h"

namespace tarvix::ai::v1 {
class Job;
}  // namespace tarvix::ai::v1

namespace tarvix::airun {

inline constexpr std::chrono::seconds kLogGrace{15};
inline constexpr std::chrono::seconds kLogDrain{30};

class jobWaiter {
 public:
  using Now = std::function<Clock::time_point()>;
  explicit jobWaiter(Clock::duration grace = kLogGrace, Now now = Clock::now) : grace_(grace), now_(std::move(now)) {}

  // Records the job and the time, only the first time.
  void markTerminal(std::shared_ptr<const ai::v1::Job> job);
  // The recorded job, or null.
  std::shared_ptr<const ai::v1::Job> final() const;
  // The log follower's stop test: not before the grace period has passed
  // since the terminal state, and then only after one more fetch.
  bool until();

 private:
  const Clock::duration grace_;
  const Now now_;
  mutable std::mutex mu_;
  std::shared_ptr<const ai::v1::Job> job_;
  Clock::time_point terminalAt_;
  bool postGracePollRequested_ = false;
};

// Waits at most grace + drain for done (the follower's end, as a context
// cancelled when it ends). True when it ended in time; otherwise cancel is
// called and the result is false.
bool waitForLogDrain(const Context& done, const std::function<void()>& cancel, Clock::duration grace,
                     Clock::duration drain);

// The enum name of a job state, or its number when it has none.
std::string jobStateName(int state);

// The command's result for a job in a terminal state; suffix explains the
// state (stateDetailsSuffix).
Error jobTerminalResult(const ai::v1::Job& job, std::string_view suffix);

}  // namespace tarvix::airun
