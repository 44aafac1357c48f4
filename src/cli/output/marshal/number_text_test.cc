/*
 * Checks both number notations against exact strings, with most cases placed at the limits where
 * positional text gives way to an exponent. Float and double inputs are both covered, since the
 * shortest digits depend on the width of the type.
 */
#include "cli/output/marshal/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tarvix::marshal {
namespace {

// Negative zero keeps its sign because the sign is taken from the printed text, not from a
// comparison with zero. The largest and smallest magnitudes show that extreme values still get
// only the digits they need.
TEST(NumberTextTest, JSONFloat) {
  struct Case {
    std::string name;
    std::string got;
    std::string want;
  };
  const Case cases[] = {
      {"zero", JSONFloat(0.0), "0"},
      {"negative zero", JSONFloat(-0.0), "-0"},
      {"fraction", JSONFloat(1.5), "1.5"},
      {"whole", JSONFloat(100.0), "100"},
      {"shortest", JSONFloat(0.1), "0.1"},
      {"below 1e21 positional", JSONFloat(1e20), "100000000000000000000"},
      {"from 1e21 exponent", JSONFloat(1e21), "1e+21"},
      {"1e-6 positional", JSONFloat(1e-6), "0.000001"},
      {"below 1e-6 exponent, one digit", JSONFloat(1e-7), "1e-7"},
      {"negative exponent", JSONFloat(-1.25e-10), "-1.25e-10"},
      {"smallest denormal", JSONFloat(5e-324), "5e-324"},
      {"largest double", JSONFloat(std::numeric_limits<double>::max()), "1.7976931348623157e+308"},
      {"float shortest, not widened", JSONFloat(0.1f), "0.1"},
      {"float whole", JSONFloat(16777216.0f), "16777216"},
      {"float max", JSONFloat(std::numeric_limits<float>::max()), "3.4028235e+38"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// 123456 has decimal exponent 5 and stays positional, while 1234567 has exponent 6 and becomes
// 1.234567e+06 with no digit lost. The non-finite cases return before any digits are extracted.
TEST(NumberTextTest, GeneralFloat) {
  struct Case {
    std::string name;
    std::string got;
    std::string want;
  };
  const Case cases[] = {
      {"zero", GeneralFloat(0.0), "0"},
      {"six digits positional", GeneralFloat(123456.0), "123456"},
      {"exponent from 1e6", GeneralFloat(1e6), "1e+06"},
      {"long mantissa", GeneralFloat(1234567.0), "1.234567e+06"},
      {"1e-4 positional", GeneralFloat(0.0001), "0.0001"},
      {"1e-5 exponent", GeneralFloat(0.00001), "1e-05"},
      {"three exponent digits", GeneralFloat(1e100), "1e+100"},
      {"float", GeneralFloat(0.3f), "0.3"},
      {"nan", GeneralFloat(std::nan("")), "nan"},
      {"inf", GeneralFloat(std::numeric_limits<double>::infinity()), "inf"},
      {"-inf", GeneralFloat(-std::numeric_limits<float>::infinity()), "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

}  // namespace
}  // namespace tarvix::marshal
