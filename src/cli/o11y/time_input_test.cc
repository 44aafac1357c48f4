/*
 * Checks the time parser and the project ID check through tables of inputs. The zone is pinned to
 * New York and now is a constant on the day its clocks go forward, so that local days of 23 and 25
 * hours and both offsets, -05:00 and -04:00, come up. Accepted times are compared by instant and
 * by zone, refused ones by message and exit code.
 */
#include "cli/o11y/time_input.h"

#include <gtest/gtest.h>

#include "base/tz/scoped_tz_testing.h"
#include "cli/errors/exit_code.h"
#include "cli/errors/kinds.h"

namespace tarvix::o11y::time_input_test {
namespace {

using namespace std::chrono_literals;

TimePoint at(const char* rfc3339) { return *text::ParseRFC3339(rfc3339); }

TEST(ParseTimeWithLocationTest, Forms) {
  tz::ScopedTZ ny("America/New_York");
  const TimePoint now = at("2024-03-10T18:00:00Z");
  // Lies far from now, so a result that mixes up the default with now would show.
  const TimePoint def = at("2000-01-01T00:00:00Z");
  const tz::Zone local = tz::Zone::Local();
  struct Case {
    const char* in;
    bool endOfDay;
    TimePoint want;
    std::optional<tz::Zone> zone;
  };
  // A duration's day is 24 hours whatever the local clock does, so 1d12h30m is 36 h 30 min. Digits
  // below a nanosecond are cut, not rounded: 1.5ns moves by 1 ns. endOfDay has no effect on a text
  // with a time of day. On 2024-11-03 the clocks go back, so that local day starts at 04:00Z and
  // ends just before 05:00Z on the next.
  const Case cases[] = {
      {"", false, def, std::nullopt},
      {"now", false, now, std::nullopt},
      {"1d12h30m", false, now - 36h - 30min, std::nullopt},
      {"1.5h", false, now - 90min, std::nullopt},
      {"90m", false, now - 90min, std::nullopt},
      {".5h", false, now - 30min, std::nullopt},
      {"0", false, now, std::nullopt},
      {"-0", false, now, std::nullopt},
      {"+1h", false, now - 1h, std::nullopt},
      {"1.5ns", false, now - 1ns, std::nullopt},
      // Longer than an instant can move: the largest span.
      {"106752d", false, now - std::chrono::nanoseconds(INT64_MAX), std::nullopt},
      {"2024-01-02T15:04:05.123Z", false, at("2024-01-02T15:04:05.123Z"), tz::Zone::UTC()},
      {"2024-01-02T10:00:00+03:00", false, at("2024-01-02T07:00:00Z"), tz::Zone::Fixed(3 * 3600)},
      // The local offset at that instant: the local zone.
      {"2024-01-02T10:00:00-05:00", false, at("2024-01-02T15:00:00Z"), local},
      {"2024-07-02T10:00:00-05:00", false, at("2024-07-02T15:00:00Z"), tz::Zone::Fixed(-5 * 3600)},
      {"2024-01-02T10:00:00,5Z", false, at("2024-01-02T10:00:00.5Z"), tz::Zone::UTC()},
      {"2024-01-02T10:00:00.1234567891Z", false, at("2024-01-02T10:00:00.123456789Z"), tz::Zone::UTC()},
      {"2024-01-02 10:00:00.25", false, at("2024-01-02T15:00:00.25Z"), local},
      {"2024-01-02 10:00:00", true, at("2024-01-02T15:00:00Z"), local},
      {"2024-03-10", false, at("2024-03-10T05:00:00Z"), local},
      // The day of the spring clock change has 23 hours; its last
      // nanosecond is in daylight time.
      {"2024-03-10", true, at("2024-03-11T03:59:59.999999999Z"), local},
      {"2024-11-03", true, at("2024-11-04T04:59:59.999999999Z"), local},
      {"2024-02-29", false, at("2024-02-29T05:00:00Z"), local},
      // The first and the last year an instant holds whole.
      {"1678-01-01T00:00:00Z", false, at("1678-01-01T00:00:00Z"), tz::Zone::UTC()},
      {"2261-12-31", true, at("2262-01-01T04:59:59.999999999Z"), local},
  };
  for (const Case& c : cases) {
    auto got = ParseTimeWithLocationAt(c.in, now, def, c.endOfDay);
    ASSERT_TRUE(got.ok()) << c.in << ": " << got.error().Message();
    EXPECT_EQ(got->time, c.want) << c.in;
    EXPECT_EQ(got->zone, c.zone) << c.in;
  }
}

TEST(ParseTimeWithLocationTest, InvalidInputs) {
  tz::ScopedTZ ny("America/New_York");
  const TimePoint now = at("2024-03-10T18:00:00Z");
  // Letter case counts, so NOW and a lower-case t or z are refused. -1h reads as a duration but is
  // negative, and w and y are not accepted as units. 1677-12-31 fails although a 64-bit count of
  // nanoseconds could hold it, because a year has to fit whole.
  for (const char* in :
       {"NOW", " now", "-1h", "1w", "1y", "h", "2024-1-2", "2024-01-02t10:00:00Z", "2024-01-02T10:00:00z", "2024-02-30",
        "2023-02-29", "2024-01-02 24:00:00", "2024-01-02T10:00:60Z", "2024-01-02T10:00:00+24:00", "2024-01-02T10:00",
        "2024-01-02 ", "2024-01-02T10:00:00.Z", "yesterday",
        // Beyond the years an instant in nanoseconds holds.
        "9999-12-31", "0224-02-29", "2262-01-01T00:00:00Z", "1677-12-31 23:59:59"}) {
    auto got = ParseTimeWithLocationAt(in, now, now, false);
    ASSERT_FALSE(got.ok()) << in;
    EXPECT_EQ(got.error().Message(), std::string("invalid time format: ") + in);
    EXPECT_EQ(clierrors::ExitCode(got.error()), 3) << in;
  }
}

TEST(TimestampAcceptedUsageTest, Text) {
  // Compares the whole text with its line breaks, which the flag help depends on when it places
  // this text between two sentences.
  EXPECT_EQ(TimestampAcceptedUsage(),
            "\nAccepts a duration (7d, 2h, 30m, 10s, 100ms, 1d12h30m, now) of time before now or a timestamp in "
            "various formats: ('2006-01-02T15:04:05.999Z', '2006-01-02T15:04:05Z', '2006-01-02 15:04:05', "
            "'2006-01-02').\n");
}

TEST(ValidateProjectIDTest, Cases) {
  struct Case {
    const char* id;
    // Empty for an accepted ID, else the beginning of the message, as the parser's own text may
    // follow.
    const char* err;
  };
  const Case cases[] = {
      {"project-e00abc", ""},
      {"instance-e00abc", "--project-id must contains a valid TVID with a \"project\" type. Example: project-e00abc"},
      {"computeinstance-e00xyz--r1",
       "--project-id must contains a valid TVID with a \"project\" type. Example: project-e00xyz"},
      {"not an id", "--project-id contains invalid TVID: tvid \"not an id\" does not match to "},
  };
  for (const Case& c : cases) {
    Error err = ValidateProjectID(c.id);
    if (!*c.err) {
      EXPECT_FALSE(err) << c.id << ": " << err.Message();
      continue;
    }
    ASSERT_TRUE(err) << c.id;
    EXPECT_EQ(err.Message().rfind(c.err, 0), 0u) << c.id << ": " << err.Message();
    EXPECT_NE(errors::As<clierrors::InvalidArgumentError>(err), nullptr) << c.id;
  }
}

}  // namespace
}  // namespace tarvix::o11y::time_input_test
