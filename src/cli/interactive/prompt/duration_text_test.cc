/*
 * Checks DurationText against a table that covers each unit, zero fields below larger ones,
 * negative values and the int64 minimum.
 */
#include "cli/interactive/prompt/duration_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvix::interactive {
namespace {

TEST(DurationTextTest, WritesTheUsualForm) {
  using namespace std::chrono_literals;
  struct Case {
    std::chrono::nanoseconds d;
    std::string want;
  };
  // The last row has no positive int64 counterpart, so it passes only if the magnitude is taken as
  // unsigned.
  const Case cases[] = {
      {0ns, "0s"},
      {20s, "20s"},
      {90s, "1m30s"},
      {60s, "1m0s"},
      {1h, "1h0m0s"},
      {3725s, "1h2m5s"},
      {1500ms, "1.5s"},
      {300ms, "300ms"},
      {1500ns, "1.5\u00b5s"},
      {20ns, "20ns"},
      {-5s, "-5s"},
      {std::chrono::nanoseconds(3661000000001), "1h1m1.000000001s"},
      {std::chrono::nanoseconds(INT64_MIN), "-2562047h47m16.854775808s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DurationText(c.d), c.want) << c.want;
  }
}

}  // namespace
}  // namespace tarvix::interactive
