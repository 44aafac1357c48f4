#include "sdk/auth/tokener/wait.h"

#include "base/context/on_cancel.h"

namespace tarvix::auth {

WaitResult WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, const Context& ctx,
                   const std::function<bool()>& ready, std::optional<Clock::time_point> until) {
  // Registered and let go of without the lock: the callback takes it, and
  // letting go waits for a run of it under way.
  std::mutex* mu = lock.mutex();
  lock.unlock();
  OnCancel wake(ctx, [mu, &cv] {
    { std::lock_guard pass(*mu); }
    cv.notify_all();
  });
  lock.lock();
  WaitResult result = WaitResult::kReady;
  for (;;) {
    if (ready()) break;
    if (ctx.Err()) {
      result = WaitResult::kContextDone;
      break;
    }
    std::optional<Clock::time_point> limit = until;
    if (auto deadline = ctx.Deadline(); deadline && (!limit || *deadline < *limit)) limit = *deadline;
    if (limit) {
      if (Clock::now() >= *limit) {
        if (until && Clock::now() >= *until && !ctx.Err()) {
          result = WaitResult::kTimeout;
          break;
        }
        continue;  // the context's deadline: Err() reports it on the next round
      }
      cv.wait_until(lock, *limit);
    } else {
      cv.wait(lock);
    }
  }
  lock.unlock();
  wake.Release();
  lock.lock();
  return result;
}

bool SleepContext(const Context& ctx, std::chrono::nanoseconds d) {
  std::mutex mu;
  std::condition_variable cv;
  std::unique_lock lock(mu);
  return WaitFor(lock, cv, ctx, [] { return false; }, Clock::now() + d) == WaitResult::kTimeout;
}

void Ticker::Reset(std::chrono::nanoseconds period) {
  {
    std::lock_guard lock(mu_);
    running_ = period > std::chrono::nanoseconds::zero();
    period_ = period;
    next_ = Clock::now() + period;
  }
  cv_.notify_all();
}

void Ticker::Stop() {
  {
    std::lock_guard lock(mu_);
    running_ = false;
  }
  cv_.notify_all();
}

bool Ticker::Wait(const Context& ctx) {
  std::unique_lock lock(mu_);
  for (;;) {
    if (ctx.Err()) return false;
    if (running_ && Clock::now() >= next_) {
      next_ = Clock::now() + period_;
      return true;
    }
    // Wake for the tick, a Reset or Stop (notify) or the end of ctx.
    std::optional<Clock::time_point> until;
    if (running_) until = next_;
    const Clock::time_point before = next_;
    const bool wasRunning = running_;
    WaitResult r = WaitFor(lock, cv_, ctx, [&] { return running_ != wasRunning || next_ != before; }, until);
    if (r == WaitResult::kContextDone) return false;
  }
}

}  // namespace tarvix::auth
