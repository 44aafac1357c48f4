// RFC 3339 timestamps: the form the CLI prints and reads times in
// ("2006-01-02T15:04:05Z", "2006-01-02T15:04:05.5+01:00").
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::text {

using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

// An instant as whole seconds since the epoch and a nanosecond part
// 0..999999999, the way a protobuf Timestamp holds it. Unlike TimePoint,
// whose nanosecond count spans only the years 1677 to 2262, it holds every
// instant of the years 0001 to 9999.
struct Instant {
  int64_t seconds = 0;
  int32_t nanos = 0;
};
Instant ToInstant(TimePoint t);

// The calendar fields of an instant as seen at a zone offset.
struct CivilTime {
  int year, month, day;      // month 1-12, day 1-31
  int hour, minute, second;  // 0-23, 0-59, 0-59
  int nanosecond;            // 0-999999999
};
CivilTime ToCivil(TimePoint t, int offsetSeconds = 0);
CivilTime ToCivil(Instant t, int offsetSeconds = 0);

// The local zone's offset from UTC at t, in seconds east of UTC.
int LocalOffset(TimePoint t);

enum class Fraction {
  kNone,     // whole seconds
  kTrimmed,  // up to nine digits, trailing zeros and a bare "." dropped
  kMillis,   // always three digits, truncated
};

struct TimeLayout {
  int offsetSeconds = 0;
  Fraction fraction = Fraction::kNone;
  bool zulu = true;  // a zero offset is written "Z" rather than "+00:00"
};
std::string FormatTime(TimePoint t, const TimeLayout& layout);
std::string FormatTime(Instant t, const TimeLayout& layout);

// UTC, whole seconds: "2006-01-02T15:04:05Z".
std::string FormatRFC3339(TimePoint t);
// UTC with the fraction trimmed: "2006-01-02T15:04:05.5Z".
std::string FormatRFC3339Nano(TimePoint t);
std::string FormatRFC3339Nano(Instant t);
// The local zone with the fraction trimmed: "2006-01-02T15:04:05.5+01:00"
// ("Z" when the local offset is zero).
std::string FormatRFC3339NanoLocal(TimePoint t);
// The local zone with milliseconds and a numeric offset, as in log records:
// "2006-01-02T15:04:05.000-07:00".
std::string FormatRFC3339Millis(TimePoint t);

// Date, "T", time, an optional fraction ("." or "," and digits; digits past
// the ninth are ignored), then "Z" or a numeric offset "+hh:mm". Failures
// read like `parsing time "x" as "2006-01-02T15:04:05Z07:00": cannot parse
// "x" as "2006"` or `parsing time "x": month out of range`. Instants outside
// the nanosecond clock's years fail with "year out of range".
Result<TimePoint> ParseRFC3339(std::string_view s);
// The same for the whole protobuf Timestamp range: 0001-01-01T00:00:00Z to
// 9999-12-31T23:59:59.999999999Z, once the offset is applied.
Result<Instant> ParseRFC3339Instant(std::string_view s);

}  // namespace tarvix::text
