// The time inputs of the log commands (--since, --until) and the check of a
// --project-id given to them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "base/tz/zone.h"

namespace tarvix::o11y {

using text::TimePoint;

struct ParsedTime {
  TimePoint time;
  // The zone to show times in: the one an RFC 3339 input names, the local
  // zone for a date or a date and time without one; none for an empty
  // input, "now" and durations.
  std::optional<tz::Zone> zone;
};

// The timestamp forms of time inputs, in the order they are tried.
enum class TimestampForm {
  kRFC3339,   // 2006-01-02T15:04:05Z07:00, with an optional fraction
  kDateTime,  // 2006-01-02 15:04:05, with an optional fraction
  kDate,      // 2006-01-02
};
inline constexpr TimestampForm kTimestampForms[] = {TimestampForm::kRFC3339, TimestampForm::kDateTime,
                                                    TimestampForm::kDate};

// The form's layout, for messages: "2006-01-02T15:04:05Z07:00" and so on.
std::string_view LayoutOf(TimestampForm form);

// The whole text read in one form: the instant (a date alone at midnight)
// and the zone it reads in: the one written in an RFC 3339 text (the local
// zone when its offset is the local one then), else `plain`. Nothing when
// the text is not in that form or names no valid date and time of the years
// 1678 to 2261 (those an instant in nanoseconds holds).
std::optional<tz::ZonedTime> ReadTimestampAs(std::string_view text, TimestampForm form, const tz::Zone& plain);

// Reads one time input, first match wins:
//   ""                        the default instant;
//   "now"                     now;
//   2006-01-02T15:04:05Z07:00 RFC 3339, with an optional fraction;
//   2006-01-02 15:04:05       local time, with an optional fraction;
//   2006-01-02                local midnight, or with endOfDay the last
//                             nanosecond of that day;
//   a duration (ParseDuration, day units included) that is not negative:
//                             that long before now (at most ~292 years).
// Anything else is the invalid-argument error "invalid time format: %s".
Result<ParsedTime> ParseTimeWithLocationAt(std::string_view text, TimePoint now, TimePoint defaultTime, bool endOfDay);
// The same with the current time as now.
Result<ParsedTime> ParseTimeWithLocation(std::string_view text, TimePoint defaultTime, bool endOfDay);

// The sentence on accepted inputs that the help of every time flag embeds;
// it begins and ends with a line break.
std::string TimestampAcceptedUsage();

// A project ID given on the command line must be a resource ID of the type
// "project"; the errors are invalid-argument errors.
Error ValidateProjectID(std::string_view id);

}  // namespace tarvix::o11y
