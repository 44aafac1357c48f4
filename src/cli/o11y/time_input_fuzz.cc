// The time inputs of the log commands (--since, --until): timestamps in the
// three forms, "now" and durations before now, each with and without the end
// of day, and each form read on its own in UTC, the local zone and a zone
// of its own offset.
#include <stdlib.h>
#include <time.h>

#include <chrono>

#include "base/tz/zone.h"
#include "cli/o11y/time_input.h"
#include "testing/fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvix;
  // A local zone whose clock changes at midnight, the hardest case of a
  // local date's start and end.
  static const bool zoneSet = [] {
    ::setenv("TZ", "America/Santiago", 1);
    ::tzset();
    return true;
  }();
  (void)zoneSet;
  const std::string_view text = fuzz::AsText(data, size);
  // 2024-05-01T10:00:00Z, as the commands take now from the clock.
  const o11y::TimePoint now{std::chrono::seconds(1714557600)};
  for (bool endOfDay : {false, true}) {
    (void)o11y::ParseTimeWithLocationAt(text, now, now - std::chrono::hours(1), endOfDay);
  }
  for (o11y::TimestampForm form : o11y::kTimestampForms) {
    for (const tz::Zone& zone : {tz::Zone::UTC(), tz::Zone::Local(), tz::Zone::Fixed(-(9 * 3600 + 30 * 60))}) {
      (void)o11y::ReadTimestampAs(text, form, zone);
    }
  }
  return 0;
}
