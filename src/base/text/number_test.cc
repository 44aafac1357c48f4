/*
 * Compares FormatFloat's text with a table of doubles, from the special values to both ends of the
 * finite range.
 */
#include "base/text/number.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarvix::text {
namespace {

TEST(NumberTest, FormatFloat) {
  struct Case {
    double in;
    std::string_view want;
  };
  // The pairs 0.0001 and 0.00001, and 999999 and 1000000, straddle the two switches to scientific
  // form. 123456789 keeps all nine digits, so the exponent limit doesn't round. 5e-324, the
  // smallest subnormal, has one digit and therefore no point.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1, "1"},
      {-2.5, "-2.5"},
      {3.25, "3.25"},
      {0.1, "0.1"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {0.000015, "1.5e-05"},
      {100000, "100000"},
      {123456, "123456"},
      {999999, "999999"},
      {1000000, "1e+06"},
      {1234567, "1.234567e+06"},
      {123456789, "1.23456789e+08"},
      {1e21, "1e+21"},
      {1e100, "1e+100"},
      {5e-324, "5e-324"},
      {1.0 / 3, "0.3333333333333333"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.in), c.want) << c.want;
}

}  // namespace
}  // namespace tarvix::text
