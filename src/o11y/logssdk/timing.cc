/*
 * Binds the timing hooks to the system clock, waits that a context can end, and random numbers.
 */
#include "o11y/logssdk/timing.h"

#include "base/random/random.h"

namespace tarvix::logssdk {

Timing Timing::Real() {
  Timing t;
  t.now = [] { return TimePoint(std::chrono::system_clock::now()); };
  t.sleep = [](const Context& ctx, std::chrono::nanoseconds d) {
    return ctx.WaitDone(std::chrono::duration_cast<Clock::duration>(d));
  };
  // Dividing by 2^32 keeps the largest draw, 4294967295, below 1.
  t.random = [] { return static_cast<double>(random::RandomUint32()) / 4294967296.0; };
  return t;
}

}  // namespace tarvix::logssdk
