// Durations in unit notation ("1h30m0s", "300ms", "1.5s"): the form the CLI
// prints timeouts and intervals in and accepts in flags and files.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::text {

// Hours, minutes and seconds with a trimmed decimal fraction ("1h30m0s",
// "1m0s", "1.5s", "-5s"); below one second the largest of ms, µs, ns that
// keeps an integer part ("300ms", "1.5µs", "20ns"); zero is "0s".
std::string FormatDuration(std::chrono::nanoseconds d);

// A possibly signed sequence of decimal numbers, each with an optional
// fraction and a unit among ns, us, µs (U+00B5), μs (U+03BC), ms, s, m, h:
// "300ms", "-1.5h", "2h45m". "0" alone needs no unit. Every text that does
// not parse, a missing or unknown unit and an overflow of the 64-bit
// nanosecond range included, fails with `time: invalid duration "x"`, the
// text quoted.
Result<std::chrono::nanoseconds> ParseDuration(std::string_view s);

}  // namespace tarvix::text
