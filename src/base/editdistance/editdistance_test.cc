/*
 * Checks the edit distance and the name suggestions built on it in two ways: against tables of
 * hand-worked cases, and against slower, plainer computations of the same answer. The random test
 * compares Levenshtein with a full distance table. The last test then uses Levenshtein itself to
 * work out what Closest should return, so a failure in the distance tests can also explain one
 * there.
 */
#include "base/editdistance/editdistance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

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
    // Levenshtein builds its row from the second argument and steps through the first, so swapping
    // them takes another path. For "" and "abc", one order reads the initial distance 3 with no
    // steps, the other counts three steps against an empty name.
    EXPECT_EQ(Levenshtein(c.b, c.a), c.want) << c.b << " / " << c.a;
  }
}

// The distance as the table of every prefix pair gives it, for names of
// any length (the bit rows hold up to 64 characters, longer ones the table).
TEST(EditDistanceTest, AgreesWithTheTable) {
  auto table = [](const std::u32string& a, const std::u32string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
      for (size_t j = 1; j <= b.size(); ++j) {
        // The three terms are a deletion, an insertion, and a match or substitution. For "ab" and
        // "ba" the three neighbours of the last cell are all 1 and the letters differ, so it
        // becomes 2.
        d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      }
    }
    return d[a.size()][b.size()];
  };
  // Each pair must spell the same character, since the table reads the first half and Levenshtein
  // decodes the second. So few letters make matches frequent.
  const std::vector<std::pair<char32_t, std::string>> letters = {
      {U'a', "a"}, {U'b', "b"}, {U'-', "-"}, {U'\u00e9', "\xC3\xA9"}, {U'\u65e5', "\xE6\x97\xA5"}};
  // The fixed seed gives the same words on every run, so a failure can be repeated.
  std::mt19937 random(7);
  auto word = [&](size_t n, std::u32string& runes) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
      const auto& [rune, bytes] = letters[random() % letters.size()];
      runes.push_back(rune);
      out += bytes;
    }
    return out;
  };
  for (int round = 0; round < 400; ++round) {
    std::u32string ra, rb;
    // Lengths run from 0 to 89 characters, which reaches empty names, the bit rows and the longer
    // plain rows. word appends to its second argument, so ra and rb must start empty in each
    // round.
    const std::string a = word(random() % 90, ra), b = word(random() % 90, rb);
    EXPECT_EQ(Levenshtein(a, b), table(ra, rb)) << a << " / " << b;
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
    // Vectors compare element by element, so this also checks the order and the duplicates.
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
    // The limit counts bytes while best counts characters. "abd" has limit 1 and ties "ab", "abc"
    // and "abcd" at distance 1; "xyz" also has limit 1, but its nearest name is 3 away, so want
    // stays empty.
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
