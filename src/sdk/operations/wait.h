// Waiting for an operation: a poll every second while it runs, and a
// jittered exponential back-off after polls that failed for a passing
// reason. Shared by every operation version.
#pragma once

#include <functional>
#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/pipeline/call.h"

namespace tarvix::operations {

inline constexpr Clock::duration kPollInterval = std::chrono::seconds(1);
inline constexpr Clock::duration kMaxBackoff = std::chrono::seconds(30);

// The wait after the n-th consecutive failed poll (n ≥ 1): 1 s × 2^(n−1),
// times 1 + 0.2 × (2r − 1) for r in [0, 1), capped at 30 s. Saturates
// instead of overflowing.
Clock::duration backoffDelay(unsigned n, double r);
// The same with a random r.
Clock::duration defaultBackoff(unsigned n);

// A poll failure worth trying again: a per-call timeout, or what the retry
// classifier accepts.
bool isRetriablePollError(const Error& err);

struct WaitTiming {
  Clock::duration interval = kPollInterval;
  std::function<Clock::duration(unsigned)> backoff = defaultBackoff;
  // Waits d or until ctx ends; true when ctx ended.
  std::function<bool(const Context& ctx, Clock::duration d)> sleep = [](const Context& ctx, Clock::duration d) {
    return ctx.WaitDone(d);
  };
};

// Polls op until it is done. Op has Done() and
// Poll(ctx, opts) → Result<std::shared_ptr<Op>>; newError gives the error of
// a finished operation (nil when it succeeded).
template <class Op, class NewError>
Result<std::shared_ptr<Op>> waitOperation(std::shared_ptr<Op> op, const Context& ctx, const pipeline::CallOptions& opts,
                                          const WaitTiming& timing, NewError newError) {
  if (op->Done()) {
    if (tarvix::Error err = newError(op)) return err;
    return op;
  }
  Clock::duration delay = timing.interval;
  unsigned failures = 0;
  for (;;) {
    if (timing.sleep(ctx, delay)) return ctx.Err();
    auto polled = op->Poll(ctx, opts);
    if (!polled) {
      if (!isRetriablePollError(polled.error())) return polled.error();
      delay = timing.backoff(++failures);
      continue;
    }
    if (op->Done()) {
      if (tarvix::Error err = newError(op)) return err;
      return op;
    }
    delay = timing.interval;
    failures = 0;
  }
}

}  // namespace tarvix::operations
