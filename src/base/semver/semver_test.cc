/*
 * Tests parsing, the exact error texts and the ordering of versions, each from a table. The
 * accepted texts are also written back, so parsing and String are checked against each other. The
 * precedence test builds its versions with Parse, so a parsing fault can show up there too.
 */
#include "base/semver/semver.h"

#include <gtest/gtest.h>

namespace tarvix::semver {
namespace {

TEST(SemverTest, Parse) {
  using V = std::vector<std::string>;
  struct Case {
    std::string_view in;
    uint64_t major, minor, patch;
    V pre, build;
  };
  // The last case is the largest uint64_t, the highest number the parser's overflow check lets
  // through.
  const Case cases[] = {
      {"0.12.318", 0, 12, 318, {}, {}},
      {"1.0.0-alpha", 1, 0, 0, V{"alpha"}, {}},
      {"1.0.0-alpha.1", 1, 0, 0, V{"alpha", "1"}, {}},
      {"1.0.0-0.3.7", 1, 0, 0, V{"0", "3", "7"}, {}},
      {"1.0.0-x-y.z--", 1, 0, 0, V{"x-y", "z--"}, {}},
      {"1.0.0+20130313144700", 1, 0, 0, {}, V{"20130313144700"}},
      {"1.0.0-beta+exp.sha.5114f85", 1, 0, 0, V{"beta"}, V{"exp", "sha", "5114f85"}},
      {"1.0.0+001", 1, 0, 0, {}, V{"001"}},  // build identifiers may have leading zeros
      {"1.0.0-rc-1+b-2", 1, 0, 0, V{"rc-1"}, V{"b-2"}},
      {"18446744073709551615.0.0", UINT64_MAX, 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    Result<Version> v = Parse(c.in);
    // Ends the test at the first text refused, before the lines below read a value that is not
    // there.
    ASSERT_TRUE(v.ok()) << c.in << ": " << v.error().Message();
    EXPECT_EQ(v->major, c.major) << c.in;
    EXPECT_EQ(v->minor, c.minor) << c.in;
    EXPECT_EQ(v->patch, c.patch) << c.in;
    EXPECT_EQ(v->prerelease, c.pre) << c.in;
    EXPECT_EQ(v->build, c.build) << c.in;
    // Holds because leading zeros are refused in the numbers and build identifiers are kept as
    // text, so "001" is not shortened to "1".
    EXPECT_EQ(v->String(), c.in) << c.in;
  }
}

TEST(SemverTest, ParseErrors) {
  struct Case {
    std::string_view in;
    std::string_view want;
  };
  // Each text breaks one rule, and the message names the part at fault. "1.2.3+a+b" is cut at its
  // first plus, which leaves "a+b" as an identifier with a bad character; 18446744073709551616 is
  // one more than uint64_t holds.
  const Case cases[] = {
      {"", R"(invalid semantic version "": want major.minor.patch)"},
      {"1.2", R"(invalid semantic version "1.2": want major.minor.patch)"},
      {"1.2.3.4", R"(invalid semantic version "1.2.3.4": want major.minor.patch)"},
      {"v1.2.3", R"(invalid semantic version "v1.2.3": major version is not a number)"},
      {"1..3", R"(invalid semantic version "1..3": minor version is not a number)"},
      {"1.2.x", R"(invalid semantic version "1.2.x": patch version is not a number)"},
      {"01.2.3", R"(invalid semantic version "01.2.3": major version has a leading zero)"},
      {"1.02.3", R"(invalid semantic version "1.02.3": minor version has a leading zero)"},
      {"18446744073709551616.0.0", R"(invalid semantic version "18446744073709551616.0.0": major version is too large)"},
      {"1.2.3-", R"(invalid semantic version "1.2.3-": empty pre-release identifier)"},
      {"1.2.3-a..b", R"(invalid semantic version "1.2.3-a..b": empty pre-release identifier)"},
      {"1.2.3-01", R"(invalid semantic version "1.2.3-01": numeric pre-release identifier has a leading zero)"},
      {"1.2.3-a_b", R"(invalid semantic version "1.2.3-a_b": invalid character in pre-release identifier)"},
      {"1.2.3+", R"(invalid semantic version "1.2.3+": empty build identifier)"},
      {"1.2.3+a+b", R"(invalid semantic version "1.2.3+a+b": invalid character in build identifier)"},
      {" 1.2.3", R"(invalid semantic version " 1.2.3": major version is not a number)"},
  };
  for (const Case& c : cases) {
    Result<Version> v = Parse(c.in);
    ASSERT_FALSE(v.ok()) << c.in;
    EXPECT_EQ(v.error().Message(), c.want) << c.in;
  }
}

TEST(SemverTest, Precedence) {
  // Each version ranks strictly below the next one.
  const char* ordered[] = {
      "0.9.99",      "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
      "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0",        "1.0.1",            "1.1.0",      "1.10.0",
      "2.0.0-0",     "2.0.0-1",      "2.0.0-10",      "2.0.0-a",          "2.0.0",
  };
  const size_t n = sizeof(ordered) / sizeof(ordered[0]);
  // Compares all 17 by 17 pairs, not just neighbours, so that both argument orders, equality with
  // itself and consistency over longer distances are covered.
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      // Dereferenced unchecked, so an entry added to the list must be one that parses.
      const Version a = *Parse(ordered[i]), b = *Parse(ordered[j]);
      const int want = i < j ? -1 : (i > j ? 1 : 0);
      const int got = Compare(a, b);
      // Reduces the result to -1, 0 or 1, because the header promises only its sign.
      EXPECT_EQ((got > 0) - (got < 0), want) << ordered[i] << " vs " << ordered[j];
    }
  }
  EXPECT_EQ(Compare(*Parse("1.0.0+a"), *Parse("1.0.0+b")), 0);
  // Twenty digits against twenty-one, both beyond uint64_t. Compared as text the nines would rank
  // higher; the shorter one must rank lower.
  EXPECT_EQ(Compare(*Parse("1.0.0-rc.99999999999999999999"), *Parse("1.0.0-rc.100000000000000000000")), -1);
}

}  // namespace
}  // namespace tarvix::semver
