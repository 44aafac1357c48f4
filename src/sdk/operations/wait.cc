/*
 * Computes how long a poller waits after a failed poll and decides whether that failure allows
 * another poll.
 */
#include "sdk/operations/wait.h"

#include <cmath>

#include "base/random/random.h"
#include "sdk/pipeline/retriable.h"
#include "sdk/pipeline/timeout.h"

namespace tarvix::operations {

Clock::duration backoffDelay(unsigned n, double r) {
  if (n == 0) n = 1;
  const double maxNanos = std::chrono::duration<double, std::nano>(kMaxBackoff).count();
  // With the exponent held at 64 the double stays finite for every n. For n = 3 and r = 0.75 the
  // delay is 4 s × 1.1 = 4.4 s.
  const double base = 1e9 * std::ldexp(1.0, static_cast<int>(std::min(n - 1, 64u)));
  const double delay = std::trunc(base * (1 + 0.2 * (2 * r - 1)));
  // Capping comes before the int64 conversion, which 2^64 seconds would overflow.
  if (!(delay < maxNanos)) return kMaxBackoff;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(static_cast<int64_t>(delay)));
}

Clock::duration defaultBackoff(unsigned n) { return backoffDelay(n, random::RandomUint32() / 4294967296.0); }

bool isRetriablePollError(const Error& err) {
  if (errors::As<pipeline::TimeoutError>(err)) return true;
  return pipeline::IsRetriableTarvixError(err);
}

}  // namespace tarvix::operations
