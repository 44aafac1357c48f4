/*
 * Fixes the exact text that formatting gives and the exact count that parsing gives, using tables
 * of cases, then checks that printed durations read back unchanged. Values at the ends of the
 * 64-bit range recur throughout, because the negative side reaches one nanosecond further than the
 * positive side. Failure messages carry the input, so a broken row can be found without a
 * debugger.
 */
#include "base/text/duration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tarvix::text {
namespace {

using std::chrono::hours;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::nanoseconds;
using std::chrono::seconds;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Rows sit on both sides of the unit changes: 999 stays in ns while 1000 becomes 1µs, and
// 999.999999ms is the last value before the notation switches to seconds.
TEST(DurationTest, Format) {
  struct Case {
    nanoseconds in;
    std::string_view want;
  };
  // "15m0s" and "100h0m0s" show that lower units are printed even when zero and that hours do not
  // roll over into days. "8m0.000000001s" shows that zeros leading a fraction are kept.
  const Case cases[] = {
      {nanoseconds(0), "0s"},
      {nanoseconds(1), "1ns"},
      {nanoseconds(999), "999ns"},
      {nanoseconds(1000), "1\xC2\xB5s"},
      {nanoseconds(1100), "1.1\xC2\xB5s"},
      {microseconds(2200), "2.2ms"},
      {milliseconds(300), "300ms"},
      {milliseconds(999) + nanoseconds(999999), "999.999999ms"},
      {seconds(1), "1s"},
      {milliseconds(1500), "1.5s"},
      {milliseconds(3300), "3.3s"},
      {seconds(20), "20s"},
      {minutes(1), "1m0s"},
      {minutes(15), "15m0s"},
      {minutes(4) + seconds(5), "4m5s"},
      {minutes(4) + milliseconds(5001), "4m5.001s"},
      {hours(1) + minutes(30), "1h30m0s"},
      {hours(5) + minutes(6) + milliseconds(7001), "5h6m7.001s"},
      {minutes(8) + nanoseconds(1), "8m0.000000001s"},
      {hours(100), "100h0m0s"},
      {seconds(-5), "-5s"},
      {nanoseconds(-1), "-1ns"},
      {milliseconds(-1500), "-1.5s"},
      {nanoseconds(kMax), "2562047h47m16.854775807s"},
      {nanoseconds(kMin), "-2562047h47m16.854775808s"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.in), c.want) << c.in.count();
}

// Units may come in any order, as in "10.5s4m", and the number may lack digits on one side of its
// point.
TEST(DurationTest, Parse) {
  struct Case {
    std::string_view in;
    nanoseconds want;
  };
  // Several rows guard precision. 9007199254740993 is 2^53 + 1, which a double cannot hold, so
  // whole numbers must stay in integers. "0.3333333333333333333h" goes through a double and has to
  // land on exactly 20 minutes. "0.100000000000000000000h" has more digits than the parser
  // accumulates: it stops after nineteen, with 10^18 over 10^19, which is still a tenth.
  const Case cases[] = {
      {"0", nanoseconds(0)},
      {"-0", nanoseconds(0)},
      {"+0", nanoseconds(0)},
      {"5s", seconds(5)},
      {"1478s", seconds(1478)},
      {"-5s", seconds(-5)},
      {"+5s", seconds(5)},
      {"0s", nanoseconds(0)},
      {"5.0s", seconds(5)},
      {"5.6s", milliseconds(5600)},
      {"5.s", seconds(5)},
      {".5s", milliseconds(500)},
      {"1.004s", milliseconds(1004)},
      {"100.00100s", seconds(100) + milliseconds(1)},
      {"10ns", nanoseconds(10)},
      {"11us", microseconds(11)},
      {"12\xC2\xB5s", microseconds(12)},
      {"12\xCE\xBCs", microseconds(12)},
      {"13ms", milliseconds(13)},
      {"15m", minutes(15)},
      {"16h", hours(16)},
      {"3h30m", hours(3) + minutes(30)},
      {"10.5s4m", minutes(4) + milliseconds(10500)},
      {"-2m3.4s", -(minutes(2) + milliseconds(3400))},
      {"1h2m3s4ms5us6ns", hours(1) + minutes(2) + seconds(3) + milliseconds(4) + microseconds(5) + nanoseconds(6)},
      {"39h9m14.425s", hours(39) + minutes(9) + milliseconds(14425)},
      {"0.3333333333333333333h", minutes(20)},
      {"9007199254740993ns", nanoseconds((int64_t{1} << 53) + 1)},
      {"9223372036854775807ns", nanoseconds(kMax)},
      {"9223372036854775.807us", nanoseconds(kMax)},
      {"9223372036s854ms775us807ns", nanoseconds(kMax)},
      {"-9223372036854775808ns", nanoseconds(kMin)},
      {"-9223372036854775.808us", nanoseconds(kMin)},
      {"-2562047h47m16.854775808s", nanoseconds(kMin)},
      {"0.100000000000000000000h", minutes(6)},
      {"0.830103483285477580700h", minutes(49) + seconds(48) + nanoseconds(372539827)},
      {"1h30m0s", hours(1) + minutes(30)},
  };
  for (const Case& c : cases) {
    Result<nanoseconds> got = ParseDuration(c.in);
    // ASSERT leaves the test on failure, so the value is read only when there is one.
    ASSERT_TRUE(got.ok()) << c.in << ": " << got.error().Message();
    EXPECT_EQ(got->count(), c.want.count()) << c.in;
  }
}

// The message quotes the whole input, sign included, and not just the part where reading stopped.
TEST(DurationTest, ParseErrors) {
  struct Case {
    std::string_view in;
    // Bytes that are not plain ASCII appear as \x escapes in the quoted text. The inputs with
    // "\xFF" followed by "ff" are split literals, since the hex escape would otherwise take in the
    // two letters.
    std::string_view want;
  };
  // "1s2" and "1h30" fail because their last number has no unit, and "1S" because units are
  // case-sensitive. "9223372036854775808ns" is one past the largest positive count, though the
  // same text with a minus sign parses.
  const Case cases[] = {
      {"", R"(time: invalid duration "")"},
      {"3", R"(time: invalid duration "3")"},
      {"-", R"(time: invalid duration "-")"},
      {"s", R"(time: invalid duration "s")"},
      {".", R"(time: invalid duration ".")"},
      {"-.", R"(time: invalid duration "-.")"},
      {".s", R"(time: invalid duration ".s")"},
      {"+.s", R"(time: invalid duration "+.s")"},
      {"1d", R"(time: invalid duration "1d")"},
      {"1s2", R"(time: invalid duration "1s2")"},
      {"1 s", R"(time: invalid duration "1 s")"},
      {"1S", R"(time: invalid duration "1S")"},
      {"5x", R"(time: invalid duration "5x")"},
      {"1h30", R"(time: invalid duration "1h30")"},
      {"--1s", R"(time: invalid duration "--1s")"},
      {"\x85\x85", R"(time: invalid duration "\x85\x85")"},
      {"\xFF" "ff", R"(time: invalid duration "\xffff")"},
      {"hello \xFF" "ff world", R"(time: invalid duration "hello \xffff world")"},
      {"1\xC3\xA9", R"(time: invalid duration "1\xc3\xa9")"},
      {"9223372036854775808ns", R"(time: invalid duration "9223372036854775808ns")"},
      {"9223372036854775.808us", R"(time: invalid duration "9223372036854775.808us")"},
      {"9223372036854ms775us808ns", R"(time: invalid duration "9223372036854ms775us808ns")"},
      {"-9223372036854775809ns", R"(time: invalid duration "-9223372036854775809ns")"},
      {"3000000h", R"(time: invalid duration "3000000h")"},
      // Two maximal terms must not wrap around to a small value.
      {"9223372036854775808ns9223372036854775808ns",
       R"(time: invalid duration "9223372036854775808ns9223372036854775808ns")"},
  };
  for (const Case& c : cases) {
    Result<nanoseconds> got = ParseDuration(c.in);
    ASSERT_FALSE(got.ok()) << c.in;
    EXPECT_EQ(got.error().Message(), c.want) << c.in;
  }
}

TEST(DurationTest, FormatParsesBack) {
  for (int64_t n : {int64_t{1}, int64_t{1500}, int64_t{999999999}, int64_t{3723000000001}, kMax, kMin}) {
    Result<nanoseconds> back = ParseDuration(FormatDuration(nanoseconds(n)));
    ASSERT_TRUE(back.ok()) << n;
    EXPECT_EQ(back->count(), n);
  }
}

}  // namespace
}  // namespace tarvix::text
