/*
 * Checks zones in both directions, wall-clock fields to instants and instants to text. Expected
 * instants are written in UTC and parsed by at, so both tests also rely on ParseRFC3339.
 * Zone::Local() carries no rules itself, so each test sets up a ScopedTZ first.
 */
#include "base/tz/zone.h"

#include <gtest/gtest.h>

#include "base/tz/scoped_tz_testing.h"

namespace tarvix::tz {
namespace {

// A failed parse is recorded without ending the test; the default TimePoint keeps an error result
// from being dereferenced.
TimePoint at(const char* rfc3339) {
  auto t = text::ParseRFC3339(rfc3339);
  EXPECT_TRUE(t.ok()) << rfc3339;
  return t.ok() ? *t : TimePoint();
}

TEST(ZoneTest, LocalReadingsAroundClockChanges) {
  ScopedTZ ny("America/New_York");
  const Zone local = Zone::Local();
  struct Case {
    const char* name;
    int y, mo, d, h, mi, s, ns;
    const char* want;
  };
  // The skipped 02:30 is expected at the summer offset: 02:30 + 4h = 06:30Z, before the change at
  // 07:00Z, so it reads back as 01:30 EST. The repeated 01:30 also takes +4h; its second
  // occurrence would be 06:30Z.
  const Case cases[] = {
      {"winter", 2024, 1, 2, 10, 0, 0, 0, "2024-01-02T15:00:00Z"},
      {"summer", 2024, 7, 2, 10, 0, 0, 0, "2024-07-02T14:00:00Z"},
      {"midnight after the spring change", 2024, 3, 11, 0, 0, 0, 0, "2024-03-11T04:00:00Z"},
      {"day 32 carries into the next month", 2024, 1, 32, 0, 0, 0, 0, "2024-02-01T05:00:00Z"},
      {"skipped hour", 2024, 3, 10, 2, 30, 0, 0, "2024-03-10T06:30:00Z"},
      {"repeated hour: first occurrence", 2024, 11, 3, 1, 30, 0, 0, "2024-11-03T05:30:00Z"},
      {"nanoseconds kept", 2024, 1, 2, 10, 0, 0, 250, "2024-01-02T15:00:00.00000025Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(local.FromCivil(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ns), at(c.want)) << c.name;
  }
  EXPECT_EQ(Zone::Fixed(3 * 3600).FromCivil(2024, 1, 2, 10, 0, 0, 0), at("2024-01-02T07:00:00Z"));
  EXPECT_EQ(Zone::UTC().FromCivil(2024, 1, 2, 10, 0, 0, 0), at("2024-01-02T10:00:00Z"));
}

TEST(ZoneTest, Formats) {
  ScopedTZ ny("America/New_York");
  const TimePoint t = at("2024-05-01T13:04:05.12Z");
  EXPECT_EQ(FormatRFC3339Nano(t, Zone::Local()), "2024-05-01T09:04:05.12-04:00");
  EXPECT_EQ(FormatRFC3339Nano(t, Zone::UTC()), "2024-05-01T13:04:05.12Z");
  EXPECT_EQ(FormatRFC3339Nano(t, Zone::Fixed(2 * 3600)), "2024-05-01T15:04:05.12+02:00");
  EXPECT_EQ(FormatRFC3339(t, Zone::Local()), "2024-05-01T09:04:05-04:00");
  // Milliseconds are padded here, .12 to .120, where the other formats trim.
  EXPECT_EQ(FormatShort(t, Zone::Local()), "2024-05-01 09:04:05.120");
  EXPECT_EQ(FormatDefault(t, Zone::Local()), "2024-05-01 09:04:05.12 -0400 EDT");
  EXPECT_EQ(FormatDefault(t, Zone::UTC()), "2024-05-01 13:04:05.12 +0000 UTC");
  // A fixed zone has no name, so its offset appears twice.
  EXPECT_EQ(FormatDefault(at("2024-01-02T07:00:00Z"), Zone::Fixed(3 * 3600)), "2024-01-02 10:00:00 +0300 +0300");
}

}  // namespace
}  // namespace tarvix::tz
