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

TEST(SuggestTest, Cases) {
  const std::vector<std::string> formats = {"yaml", "json", "jsonpath", "table", "text"};
  const std::vector<std::string> flags = {"name", "description", "size-bytes", "size-gibibytes", "network-id",
                                          "boot-a", "boot-b", "boot-c", "boot-d", "boot-e"};
  struct Case {
    const char* name;
    const std::vector<std::string>& candidates;
    std::string word;
    SuggestOptions options;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"other letter case", formats, "YAML", {}, {"yaml"}},
      {"one slip", formats, "yml", {}, {"yaml"}},
      {"neighbours swapped are one edit", formats, "tabel", {}, {"table"}},
      {"two edits in four letters are too far", formats, "name", {}, {}},
      {"nothing alike", formats, "csv", {}, {}},
      {"a two-letter beginning where values allow it", formats, "js", {.minPrefix = 2}, {"json", "jsonpath"}},
      {"no two-letter beginning by default", flags, "si", {}, {}},
      {"a name cut short", flags, "size", {}, {"size-bytes", "size-gibibytes"}},
      {"a beginning shared by many says nothing; spelling decides", flags, "boot-",
       {}, {"boot-a", "boot-b", "boot-c", "boot-d", "boot-e"}},
      {"many begun and none near", flags, "boo", {}, {}},
      {"a letter left out", flags, "nme", {}, {"name"}},
      {"long word, two slips", flags, "dscripton", {}, {"description"}},
      {"two slips in four letters", flags, "nxmx", {}, {}},
      {"the distance a caller sets", flags, "nxmx", {.maxDistance = 2}, {"name"}},
      {"a one-letter word", flags, "n", {}, {}},
      {"an empty word", flags, "", {}, {}},
      {"characters, not bytes", std::vector<std::string>{"größe"}, "grösse", {}, {"größe"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Suggest(c.candidates, c.word, c.options), c.want) << c.name;
  }
  EXPECT_EQ(Suggest({"get", "get", "Get"}, "gte"), (std::vector<std::string>{"Get", "get"})) << "each name once";
}

}  // namespace
}  // namespace tarvix::editdistance
