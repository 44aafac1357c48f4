// Durations as text in the unit syntax users know from the command line:
// "300ms", "1.5h", "2h45m", "1h30m0s". Both directions, so a default shown in
// help parses back to the same value.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::command {

// Parses "[-+]?(<number>[.<digits>]<unit>)+" with the units ns, us, µs, ms,
// s, m, h; "0" alone is zero. Errors: invalid duration "x", missing unit in
// duration "x", unknown unit "u" in duration "x".
Result<std::chrono::nanoseconds> ParseDuration(std::string_view text);

// "0s", "300ms", "1.5µs", "20s", "1m0s", "1h30m0s": hours, minutes and
// seconds with a fraction; below one second the largest fitting small unit.
std::string FormatDuration(std::chrono::nanoseconds d);

}  // namespace tarvix::command
