#include "base/editdistance/editdistance.h"

#include <gtest/gtest.h>

#include <algorithm>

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

TEST(ClosestTest, Cases) {
  const std::vector<std::string> children = {"compute", "iam", "vpc", "version", "config", "profile"};
  const std::vector<std::string> flags = {"format", "name", "description", "size-bytes", "size-gibibytes"};
  struct Case {
    const char* name;
    std::vector<std::string> candidates;
    std::string word;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"a letter left out", children, "cmpte", {"compute"}},  // distance 2, 5 / 2 = 2
      {"a name cut short is not near", children, "comp", {}},   // distance 3, 4 / 2 = 2
      {"a flag", flags, "frmt", {"format"}},
      {"a swap is two edits", flags, "nmae", {"name"}},
      {"letter case counts", {"yaml", "json"}, "YAML", {}},
      {"letter case within the limit", {"yaml"}, "YAml", {"yaml"}},
      {"3 bytes allow one edit", {"get"}, "gxx", {}},
      {"3 bytes, one edit", {"get"}, "gex", {"get"}},
      {"one byte never", {"a", "b"}, "c", {}},
      {"a tie, sorted by bytes", {"set", "get", "list"}, "bet", {"get", "set"}},
      {"sorted by bytes: capitals first", {"bet", "Bet", "\xC3\xA9" "et"}, "xet", {"Bet", "bet", "\xC3\xA9" "et"}},
      {"duplicates stay", {"get", "list", "get"}, "gel", {"get", "get"}},
      {"no candidates", {}, "anything", {}},
      {"an empty word finds only an empty name", {"", "a"}, "", {""}},
      // Characters count in the distance; bytes in the limit.
      {"a two-byte letter is one edit", {"größe"}, "grösse", {"größe"}},
      {"a word of one two-byte letter allows one edit", {"ab", "a"}, "\xC3\xA9", {"a"}},
      {"a multi-byte word", {"\xE6\x97\xA5\xE6\x9C\xAC"}, "\xE6\x97\xA5", {"\xE6\x97\xA5\xE6\x9C\xAC"}},
      {"invalid bytes are one character each", {"ab"}, "a\xFF", {"ab"}},
      // The lengths alone decide that a name is too far.
      {"a long word near no short name", flags, std::string(1000, 'x'), {}},
      {"a long word near a long name", {std::string(999, 'x'), "x"}, std::string(1000, 'x'),
       {std::string(999, 'x')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Closest(c.candidates, c.word), c.want) << c.name;
  }
}

// The pruned search gives what comparing with every name gives.
TEST(ClosestTest, AgreesWithTheFullComparison) {
  const std::vector<std::string> names = {"a", "ab", "abc", "abcd", "bcd", "xbcx", "größe", "ö", "", "abcdefgh"};
  const std::vector<std::string> words = {"", "a", "b", "ab", "ba", "abd", "abcde", "xyz", "grö", "öö", "abcdefghij"};
  for (const std::string& w : words) {
    size_t best = std::string::npos;
    for (const std::string& n : names) best = std::min(best, Levenshtein(n, w));
    std::vector<std::string> want;
    if (w.size() / 2 >= best) {
      for (const std::string& n : names) {
        if (Levenshtein(n, w) == best) want.push_back(n);
      }
      std::sort(want.begin(), want.end());
    }
    EXPECT_EQ(Closest(names, w), want) << w;
  }
}

}  // namespace
}  // namespace tarvix::editdistance
