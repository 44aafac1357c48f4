// The usual text form of a duration: "20s", "1m30s", "1h0m0s", "1.5s",
// "300ms", "0s".
#pragma once

#include <chrono>
#include <string>

namespace tarvix::interactive {

std::string DurationText(std::chrono::nanoseconds d);

}  // namespace tarvix::interactive
