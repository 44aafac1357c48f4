// A long stream of log lines as the log read API returns them, for the
// benchmarks of `logging query`: access-log lines a millisecond apart in the
// bucket "big".
#pragma once

#include <cstddef>
#include <cstdint>

#include "testing/logfake/log_server.h"

namespace tarvix::logfake {

// The time of the first line, 2023-11-14T22:13:20Z, in nanoseconds.
inline constexpr uint64_t kSampleLinesStart = 1'700'000'000'000'000'000ull;

// One stream {app="batch", level="info"} of count lines in the bucket "big",
// from kSampleLinesStart on, one a millisecond.
DataSet SampleLines(size_t count);

}  // namespace tarvix::logfake
