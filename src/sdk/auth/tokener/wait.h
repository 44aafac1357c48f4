// Waiting on a condition variable until a predicate holds, a time passes or a
// context ends (cancellation wakes the waiter at once).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include "base/context/context.h"

namespace tarvix::auth {

enum class WaitResult { kReady, kTimeout, kContextDone };

// lock holds mu, the mutex cv is used with. until is a steady-clock limit
// (none: wait without one besides ctx).
WaitResult WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, const Context& ctx,
                   const std::function<bool()>& ready, std::optional<Clock::time_point> until = std::nullopt);

// Sleeps for d unless ctx ends first; false when it ended.
bool SleepContext(const Context& ctx, std::chrono::nanoseconds d);

// A periodic timer that can be stopped and reset to a new period.
class Ticker {
 public:
  // Stopped until Reset.
  Ticker() = default;
  // The next tick comes period from now, then one every period.
  void Reset(std::chrono::nanoseconds period);
  // No ticks until the next Reset.
  void Stop();
  // Waits for the next tick (true) or the end of ctx (false).
  bool Wait(const Context& ctx);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool running_ = false;
  std::chrono::nanoseconds period_{0};
  Clock::time_point next_{};
};

}  // namespace tarvix::auth
