/*
 * Checks ParseDuration through two tables, one of texts with the seconds and nanoseconds they give
 * and one of texts with the exact error message. A new case is a new row, and a failing row prints
 * its input.
 */
#include "terraform/conversion/wellknown/duration/duration.h"

#include <gtest/gtest.h>

namespace tarvix::duration {
namespace {

TEST(ParseDurationTest, Values) {
  struct Case {
    const char* in;
    int64_t seconds;
    int32_t nanos;
  };
  // The rows fix the arithmetic as well as the syntax: "1d12h30m" is 86400 + 43200 + 1800 = 131400
  // seconds, and "-1.5s" has the sign on both parts.
  const Case cases[] = {
      {"", 0, 0},
      {"0", 0, 0},
      {"-0", 0, 0},
      {"+0", 0, 0},
      {"1h", 3600, 0},
      {"+1h", 3600, 0},
      {"-1h", -3600, 0},
      {"1d12h30m", 131400, 0},
      {"1.5h", 5400, 0},
      {"90m", 5400, 0},
      {".5h", 1800, 0},
      {"5.h", 18000, 0},
      {"1.5ns", 0, 1},
      {"-1.5s", -1, -500000000},
      {"100ms", 0, 100000000},
      {"2us3\u00b5s4\u03bcs", 0, 9000},
      {"7d", 604800, 0},
      // The nearest 99-bit value of 1.1 times 3.6e12 lies just below
      // 3.96e12: the fraction of a nanosecond is dropped.
      {"1.1h", 3959, 999999999},
      {"0.1h", 360, 0},
      {"9223372036854775807s", 9223372036854775807, 0},
      {"9223372036854775806.5s", 9223372036854775806, 500000000},
  };
  for (const Case& c : cases) {
    auto d = ParseDuration(c.in);
    // ASSERT leaves the test at the first text that fails to parse, before the result is
    // dereferenced below.
    ASSERT_TRUE(d.ok()) << c.in << ": " << d.error().Message();
    EXPECT_EQ(d->seconds(), c.seconds) << c.in;
    EXPECT_EQ(d->nanos(), c.nanos) << c.in;
  }
}

TEST(ParseDurationTest, Errors) {
  struct Case {
    const char* in;
    const char* err;
  };
  // The last two rows lie at or past the limit: the first is exactly 2^63 seconds, and
  // 106751991167301 days are 9223372036854806400 seconds.
  const Case cases[] = {
      {"-", "empty duration with sign"},
      {"+", "empty duration with sign"},
      {"h", "duration part should start with digit or point \"h\""},
      {"x1h", "duration part should start with digit or point \"x1h\""},
      {"1h-2m", "unknown unit \"h-\" in duration \"1h-2m\""},
      {"1h.x", "duration part should have at least one digit \"1h.x\""},
      {".", "duration part should have at least one digit \".\""},
      {".h", "duration part should have at least one digit \".h\""},
      {"5", "missing unit in duration \"5\""},
      {"5.", "missing unit in duration \"5.\""},
      {"00", "missing unit in duration \"00\""},
      {"1w", "unknown unit \"w\" in duration \"1w\""},
      {"1y", "unknown unit \"y\" in duration \"1y\""},
      {"1H", "unknown unit \"H\" in duration \"1H\""},
      {"1h x", "unknown unit \"h x\" in duration \"1h x\""},
      {"9223372036854775808s", "overflow in duration \"9223372036854775808s\""},
      {"106751991167301d", "overflow in duration \"106751991167301d\""},
  };
  for (const Case& c : cases) {
    auto d = ParseDuration(c.in);
    ASSERT_FALSE(d.ok()) << c.in;
    // The whole message is compared, so a change of wording in the parser has to be made in this
    // table too.
    EXPECT_EQ(d.error().Message(), c.err) << c.in;
  }
}

}  // namespace
}  // namespace tarvix::duration
