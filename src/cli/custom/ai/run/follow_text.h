// Texts of a followed job: short durations for flag values and the suffix
// that explains a terminal state.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix::airun {

// The duration without zero tails: 1h, 24h, 5m, 1h30m, 1m30s, 0s; a
// duration with seconds keeps its full form (1h0m30s).
std::string shortDuration(std::chrono::nanoseconds d);

// " (CODE: MESSAGE; QUOTA...)" from a job's state details and the texts of
// their quota violations; empty when there is nothing to say.
std::string stateDetailsSuffix(std::string_view code, std::string_view message,
                               const std::vector<std::string>& quotaDetails);

}  // namespace tarvix::airun
