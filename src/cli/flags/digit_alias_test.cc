/*
 * Checks DigitSplitName on joined names, on one already split and on names without a boundary.
 */
#include "cli/flags/digit_alias.h"

#include <gtest/gtest.h>

namespace tarvix::flags {
namespace {

TEST(DigitSplitName, SplitsDigitsFromLetters) {
  struct Case {
    std::string name, want;
  };
  // In ipv-4-private no letter touches a digit, so splitting a second time adds nothing.
  const Case cases[] = {
      {"ipv4-private-pools-pools", "ipv-4-private-pools-pools"},
      {"ipv4-public-cidr", "ipv-4-public-cidr"},
      {"k8s-release", "k-8-s-release"},
      {"x86", "x-86"},
      {"ipv-4-private", "ipv-4-private"},
      {"page-size", "page-size"},
      {"8", "8"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DigitSplitName(c.name), c.want) << c.name;
}

}  // namespace
}  // namespace tarvix::flags
