// Relative durations with day units ("7d", "1d12h30m", "1.5h", ".5h"), as
// the log commands take them for the start and end of a time window.
#pragma once

#include <google/protobuf/duration.pb.h>

#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::duration {

// Reads a duration: an optional sign, then parts of a decimal number and a
// unit among ns, us, µs, μs, ms, s, m, h and d (case counts; a blank belongs
// to the unit). "0" alone and the empty text are zero. Numbers and the
// running total are rounded to 99 binary digits, so up to 2^63 - 1 seconds
// keep whole nanoseconds; fractions of a nanosecond are dropped. Seconds and
// nanos both carry the sign. Errors, naming the whole input: "empty duration
// with sign", "duration part should start with digit or point %q",
// "duration part should have at least one digit %q", "missing unit in
// duration %q", "unknown unit %q in duration %q", "overflow in duration %q".
Result<google::protobuf::Duration> ParseDuration(std::string_view text);

}  // namespace tarvix::duration
