/*
 * Checks printing and reading of RFC 3339 times against fixed texts and against each other. Most
 * cases sit in tables around one reference second, kRef, with At building the time points.
 * Separate tables cover accepted texts, the exact wording of errors and the wider range of
 * Instant, and a last test feeds printed times back to the parser.
 */
#include "base/text/rfc3339.h"

#include <gtest/gtest.h>

namespace tarvix::text {
namespace {

// 2006-01-02T15:04:05Z
constexpr int64_t kRef = 1136214245;

// nanos is added to secs, also before the epoch: At(-1, 500'000'000) is a count of -500000000,
// half a second before 1970.
TimePoint At(int64_t secs, int64_t nanos = 0) {
  return TimePoint(std::chrono::nanoseconds(secs * 1'000'000'000 + nanos));
}

TEST(Rfc3339Test, Format) {
  struct Case {
    const char* name;
    TimePoint t;
    TimeLayout layout;
    std::string_view want;
  };
  // An empty layout means the defaults: offset zero, no fraction and "Z". The offset cases need
  // the date as well as the clock to move, as 15:04:05 plus nine hours is 00:04:05 on the next
  // day. The -09:30 case checks that hours and minutes share one sign.
  const Case cases[] = {
      {"utc seconds", At(kRef, 123), {}, "2006-01-02T15:04:05Z"},
      {"epoch", At(0), {}, "1970-01-01T00:00:00Z"},
      {"before epoch", At(-1, 500'000'000), {0, Fraction::kTrimmed, true}, "1969-12-31T23:59:59.5Z"},
      {"leap day", At(951782400), {}, "2000-02-29T00:00:00Z"},
      {"trimmed zero fraction", At(kRef), {0, Fraction::kTrimmed, true}, "2006-01-02T15:04:05Z"},
      {"trimmed half", At(kRef, 500'000'000), {0, Fraction::kTrimmed, true}, "2006-01-02T15:04:05.5Z"},
      {"trimmed one ns", At(kRef, 1), {0, Fraction::kTrimmed, true}, "2006-01-02T15:04:05.000000001Z"},
      {"trimmed all digits", At(kRef, 123456789), {0, Fraction::kTrimmed, true},
       "2006-01-02T15:04:05.123456789Z"},
      {"millis truncates", At(kRef, 999'999'999), {0, Fraction::kMillis, true}, "2006-01-02T15:04:05.999Z"},
      {"millis zero", At(kRef), {0, Fraction::kMillis, false}, "2006-01-02T15:04:05.000+00:00"},
      {"east offset crosses day", At(kRef), {9 * 3600, Fraction::kNone, true}, "2006-01-03T00:04:05+09:00"},
      {"west offset", At(kRef, 123'000'000), {-7 * 3600, Fraction::kMillis, false},
       "2006-01-02T08:04:05.123-07:00"},
      {"half hour offset", At(kRef), {19800, Fraction::kNone, true}, "2006-01-02T20:34:05+05:30"},
      {"negative half hour offset", At(kRef), {-9 * 3600 - 1800, Fraction::kNone, true},
       "2006-01-02T05:34:05-09:30"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTime(c.t, c.layout), c.want) << c.name;

  EXPECT_EQ(FormatRFC3339(At(kRef, 5)), "2006-01-02T15:04:05Z");
  EXPECT_EQ(FormatRFC3339Nano(At(kRef, 5)), "2006-01-02T15:04:05.000000005Z");
  // The machine's zone is not fixed here, so the expected texts are built from the offset it
  // reports at kRef. That makes the test independent of the zone it runs in.
  const int local = LocalOffset(At(kRef));
  EXPECT_EQ(FormatRFC3339NanoLocal(At(kRef, 5)), FormatTime(At(kRef, 5), {local, Fraction::kTrimmed, true}));
  EXPECT_EQ(FormatRFC3339Millis(At(kRef, 5)), FormatTime(At(kRef, 5), {local, Fraction::kMillis, false}));
}

TEST(Rfc3339Test, Civil) {
  // The offset of 3600 moves the hour from 15 to 16 and leaves the nanoseconds as they are.
  CivilTime c = ToCivil(At(kRef, 42), 3600);
  EXPECT_EQ(c.year, 2006);
  EXPECT_EQ(c.month, 1);
  EXPECT_EQ(c.day, 2);
  EXPECT_EQ(c.hour, 16);
  EXPECT_EQ(c.minute, 4);
  EXPECT_EQ(c.second, 5);
  EXPECT_EQ(c.nanosecond, 42);
}

TEST(Rfc3339Test, Parse) {
  struct Case {
    std::string_view in;
    TimePoint want;
  };
  // Besides the plain forms, the table holds what the parser tolerates: a comma before the
  // fraction, a tenth fraction digit that is dropped without rounding, "-00:00" as zero, and an
  // hour of one digit. In that last case 5:04:05 at -10:00 is 15:04:05 in UTC, again kRef.
  const Case cases[] = {
      {"2006-01-02T15:04:05Z", At(kRef)},
      {"2006-01-02T15:04:05.5Z", At(kRef, 500'000'000)},
      {"2006-01-02T15:04:05,5Z", At(kRef, 500'000'000)},
      {"2006-01-02T15:04:05.000000001Z", At(kRef, 1)},
      {"2006-01-02T15:04:05.1234567899Z", At(kRef, 123456789)},
      {"2006-01-02T16:04:05+01:00", At(kRef)},
      {"2006-01-02T08:04:05.123-07:00", At(kRef, 123'000'000)},
      {"2006-01-02T15:04:05+00:00", At(kRef)},
      {"2006-01-02T15:04:05-00:00", At(kRef)},
      {"2006-01-02T5:04:05-10:00", At(kRef)},
      {"2000-02-29T00:00:00Z", At(951782400)},
      {"1969-12-31T23:59:59.5Z", At(-1, 500'000'000)},
  };
  for (const Case& c : cases) {
    Result<TimePoint> got = ParseRFC3339(c.in);
    // ASSERT leaves the test at the first text that fails to parse, so the line below never reads
    // the value of a failed result.
    ASSERT_TRUE(got.ok()) << c.in << ": " << got.error().Message();
    EXPECT_EQ(got->time_since_epoch().count(), c.want.time_since_epoch().count()) << c.in;
  }
}

TEST(Rfc3339Test, ParseErrors) {
  struct Case {
    std::string_view in;
    std::string_view want;
  };
  // Parse failures quote the text still unread and the layout element expected there, so
  // "2006-01-02" fails with "" against "T". Range failures quote just the whole text and the
  // field. A wrong day is found late, once the month and year are known. The 9999 case is a valid
  // Instant and fails on the narrower nanosecond range. The wanted texts are raw strings, so \xc3
  // in them is four printed characters, not a byte.
  const Case cases[] = {
      {"", R"(parsing time "" as "2006-01-02T15:04:05Z07:00": cannot parse "" as "2006")"},
      {"yesterday", R"(parsing time "yesterday" as "2006-01-02T15:04:05Z07:00": cannot parse "yesterday" as "2006")"},
      {"20a6-01-02T15:04:05Z",
       R"(parsing time "20a6-01-02T15:04:05Z" as "2006-01-02T15:04:05Z07:00": cannot parse "20a6-01-02T15:04:05Z" as "2006")"},
      {"2006-01-02", R"(parsing time "2006-01-02" as "2006-01-02T15:04:05Z07:00": cannot parse "" as "T")"},
      {"2006-01-02 15:04:05Z",
       R"(parsing time "2006-01-02 15:04:05Z" as "2006-01-02T15:04:05Z07:00": cannot parse " 15:04:05Z" as "T")"},
      {"2006-01-02t15:04:05z",
       R"(parsing time "2006-01-02t15:04:05z" as "2006-01-02T15:04:05Z07:00": cannot parse "t15:04:05z" as "T")"},
      {"2006-1-02T15:04:05Z",
       R"(parsing time "2006-1-02T15:04:05Z" as "2006-01-02T15:04:05Z07:00": cannot parse "1-02T15:04:05Z" as "01")"},
      {"2006-01-02T15:04:05",
       R"(parsing time "2006-01-02T15:04:05" as "2006-01-02T15:04:05Z07:00": cannot parse "" as "Z07:00")"},
      {"2006-01-02T15:04:05+0100",
       R"(parsing time "2006-01-02T15:04:05+0100" as "2006-01-02T15:04:05Z07:00": cannot parse "+0100" as "Z07:00")"},
      {"2006-01-02T15:04:05.Z",
       R"(parsing time "2006-01-02T15:04:05.Z" as "2006-01-02T15:04:05Z07:00": cannot parse ".Z" as "Z07:00")"},
      {"2006-13-02T15:04:05Z", R"(parsing time "2006-13-02T15:04:05Z": month out of range)"},
      {"2006-00-02T15:04:05Z", R"(parsing time "2006-00-02T15:04:05Z": month out of range)"},
      {"2023-02-29T00:00:00Z", R"(parsing time "2023-02-29T00:00:00Z": day out of range)"},
      {"2006-04-31T00:00:00Z", R"(parsing time "2006-04-31T00:00:00Z": day out of range)"},
      {"2006-01-02T24:00:00Z", R"(parsing time "2006-01-02T24:00:00Z": hour out of range)"},
      {"2006-01-02T15:60:05Z", R"(parsing time "2006-01-02T15:60:05Z": minute out of range)"},
      {"2006-01-02T15:04:60Z", R"(parsing time "2006-01-02T15:04:60Z": second out of range)"},
      {"2006-01-02T15:04:05+25:00", R"(parsing time "2006-01-02T15:04:05+25:00": time zone offset hour out of range)"},
      {"2006-01-02T15:04:05Zjunk", R"(parsing time "2006-01-02T15:04:05Zjunk": extra text: "junk")"},
      {"2006-01-02T15:04:05Z\xC3\xA9", R"(parsing time "2006-01-02T15:04:05Z\xc3\xa9": extra text: "\xc3\xa9")"},
      {"9999-01-01T00:00:00Z", R"(parsing time "9999-01-01T00:00:00Z": year out of range)"},
  };
  for (const Case& c : cases) {
    Result<TimePoint> got = ParseRFC3339(c.in);
    ASSERT_FALSE(got.ok()) << c.in;
    EXPECT_EQ(got.error().Message(), c.want) << c.in;
  }
}

TEST(Rfc3339Test, InstantsSpanTheTimestampRange) {
  struct Case {
    std::string_view in;
    int64_t seconds;
    int32_t nanos;
    std::string_view formatted;
  };
  // The first two rows are the two ends of the range. The row with +00:59 has a local time 59
  // minutes and 59 seconds into the first day, and taking off the offset leaves 59 seconds after
  // the minimum. In the 1600 row, 12:00 at -05:00 is 17:00 in UTC on a leap day.
  const Case cases[] = {
      {"0001-01-01T00:00:00Z", -62135596800, 0, "0001-01-01T00:00:00Z"},
      {"9999-12-31T23:59:59.999999999Z", 253402300799, 999999999, "9999-12-31T23:59:59.999999999Z"},
      {"3000-01-01T00:00:00Z", 32503680000, 0, "3000-01-01T00:00:00Z"},
      {"1600-02-29T12:00:00.5-05:00", -11670937200, 500000000, "1600-02-29T17:00:00.5Z"},
      {"0001-01-01T00:59:59+00:59", -62135596800 + 59, 0, "0001-01-01T00:00:59Z"},
      {"2006-01-02T15:04:05.000000001Z", kRef, 1, "2006-01-02T15:04:05.000000001Z"},
      {"1969-12-31T23:59:59.5Z", -1, 500000000, "1969-12-31T23:59:59.5Z"},
  };
  for (const Case& c : cases) {
    Result<Instant> got = ParseRFC3339Instant(c.in);
    ASSERT_TRUE(got.ok()) << c.in << ": " << got.error().Message();
    EXPECT_EQ(got->seconds, c.seconds) << c.in;
    EXPECT_EQ(got->nanos, c.nanos) << c.in;
    EXPECT_EQ(FormatRFC3339Nano(*got), c.formatted) << c.in;
  }
  // The first text is one second before the range. The other two show dates inside it, but their
  // offsets carry them a minute past its start and its end, so the check has to come after the
  // offset is applied.
  for (std::string_view outside : {"0000-12-31T23:59:59Z", "0001-01-01T00:00:00+00:01", "9999-12-31T23:59:59-00:01"}) {
    Result<Instant> got = ParseRFC3339Instant(outside);
    ASSERT_FALSE(got.ok()) << outside;
    EXPECT_EQ(got.error().Message(), "parsing time \"" + std::string(outside) + "\": year out of range");
  }
  // The nanosecond clock keeps its own narrower range.
  EXPECT_FALSE(ParseRFC3339("3000-01-01T00:00:00Z").ok());
  // Goes through ToInstant, which must round down for a time before the epoch: -1 seconds and
  // 500000000 nanos, not 0 and a negative part.
  EXPECT_EQ(FormatRFC3339Nano(ToInstant(At(-1, 500'000'000))), "1969-12-31T23:59:59.5Z");
}

TEST(Rfc3339Test, RoundTrip) {
  for (int64_t ns : {int64_t{0}, int64_t{1}, int64_t{999'999'999}, int64_t{120'000'000}}) {
    const TimePoint t = At(kRef, ns);
    // Zero prints as "Z" and the others as "+01:00" and "-07:30", so both zone forms are read
    // back. The instant must come out the same whatever the offset.
    for (int offset : {0, 3600, -7 * 3600 - 1800}) {
      const std::string text = FormatTime(t, {offset, Fraction::kTrimmed, true});
      Result<TimePoint> back = ParseRFC3339(text);
      ASSERT_TRUE(back.ok()) << text;
      EXPECT_EQ(*back, t) << text;
    }
  }
}

}  // namespace
}  // namespace tarvix::text
