#include "base/editdistance/editdistance.h"

#include <gtest/gtest.h>

namespace tarvix::editdistance {
namespace {

TEST(EditDistanceTest, Levenshtein) {
  struct Case {
    std::string_view a, b;
    size_t want;
  };
  const Case cases[] = {
      {"", "", 0},
      {"", "abc", 3},
      {"abc", "", 3},
      {"same", "same", 0},
      {"instanse", "instance", 1},
      {"formt", "format", 1},
      {"kitten", "sitting", 3},
      {"flaw", "lawn", 2},
      {"ab", "ba", 2},  // a transposition is two edits
      {"xyz", "format", 6},
      // Multi-byte characters count once.
      {"caf\xC3\xA9", "cafe", 1},
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5", 1},
      {"\xF0\x9F\x98\x80", "x", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Levenshtein(c.a, c.b), c.want) << c.a << " / " << c.b;
    EXPECT_EQ(Levenshtein(c.b, c.a), c.want) << c.b << " / " << c.a;
  }
}

TEST(ClosestTest, DistanceLimitAndOrder) {
  EXPECT_EQ(Closest({"get", "set", "list"}, "bet"), (std::vector<std::string>{"get", "set"}));
  EXPECT_TRUE(Closest({"get"}, "gxx").empty()) << "3-byte word allows distance 1 only";
  EXPECT_EQ(Closest({"get"}, "gex"), (std::vector<std::string>{"get"}));
  EXPECT_TRUE(Closest({}, "anything").empty());
  EXPECT_EQ(Closest({"prüfen"}, "prufen"), (std::vector<std::string>{"prüfen"})) << "distance counts characters";
}

}  // namespace
}  // namespace tarvix::editdistance
