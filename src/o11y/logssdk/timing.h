// The clock, the waits and the random draws of the log readers, in one
// place so that tests can run them in milliseconds.
#pragma once

#include <chrono>
#include <functional>

#include "base/context/context.h"
#include "base/text/rfc3339.h"

namespace tarvix::logssdk {

using text::TimePoint;

struct Timing {
  // The current time.
  std::function<TimePoint()> now;
  // Waits d or until ctx ends; true when ctx ended.
  std::function<bool(const Context& ctx, std::chrono::nanoseconds d)> sleep;
  // A uniform draw from [0, 1) for back-off jitter.
  std::function<double()> random;

  // The system clock, real waits and the process's random numbers.
  static Timing Real();
};

}  // namespace tarvix::logssdk
