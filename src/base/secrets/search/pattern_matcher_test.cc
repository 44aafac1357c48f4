#include "base/secrets/search/pattern_matcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tarvix::secrets {
namespace {

using Match = std::pair<size_t, size_t>;  // end, length

// Every (end, longest length) a matcher reports over text.
std::set<Match> matchesOf(const PatternMatcher& m, const std::string& text) {
  std::set<Match> out;
  PatternMatcher::State s = PatternMatcher::kStart;
  for (size_t i = 0; i < text.size(); ++i) {
    s = m.Next(s, static_cast<unsigned char>(text[i]));
    if (m.Longest(s) > 0) out.emplace(i + 1, m.Longest(s));
  }
  return out;
}

// The same by searching each pattern on its own.
std::set<Match> naiveMatches(const std::vector<std::string>& patterns, const std::string& text) {
  std::vector<size_t> longest(text.size() + 1, 0);
  for (const std::string& p : patterns) {
    if (p.empty()) continue;
    for (size_t at = text.find(p); at != std::string::npos; at = text.find(p, at + 1)) {
      longest[at + p.size()] = std::max(longest[at + p.size()], p.size());
    }
  }
  std::set<Match> out;
  for (size_t end = 0; end <= text.size(); ++end) {
    if (longest[end] > 0) out.emplace(end, longest[end]);
  }
  return out;
}

// A word of min to max letters of a three-letter alphabet, where patterns
// overlap and failures chain deep.
std::string randomWord(std::mt19937& random, size_t min, size_t max) {
  std::string w(std::uniform_int_distribution<size_t>(min, max)(random), 'a');
  for (char& c : w) c = static_cast<char>('a' + std::uniform_int_distribution<int>(0, 2)(random));
  return w;
}

TEST(PatternMatcher, FindsTheLongestPatternEndingAtEachByte) {
  struct Case {
    const char* name;
    std::vector<std::string> patterns;
    std::string text;
    std::set<Match> want;
  };
  const Case cases[] = {
      {"none", {}, "anything", {}},
      {"empty patterns are left out", {"", "ab"}, "xab", {{3, 2}}},
      {"overlapping occurrences", {"aa"}, "aaa", {{2, 2}, {3, 2}}},
      {"a pattern inside a longer one", {"abcd", "bc"}, "abcd", {{3, 2}, {4, 4}}},
      // After "abc" fails on "x", the text read is still "bc" of "bcx".
      {"a failure keeps the suffix read", {"abcd", "bcx"}, "abcx", {{4, 3}}},
      {"a pattern that ends where a longer one does", {"hidden", "den"}, "hidden", {{6, 6}}},
      {"bytes above 0x7f", {"\xff\x80"}, "a\xff\x80z", {{3, 2}}},
      {"duplicates", {"ab", "ab"}, "ab", {{2, 2}}},
      {"a prefix of another", {"ab", "abc"}, "abcab", {{2, 2}, {3, 3}, {5, 2}}},
  };
  for (const Case& c : cases) {
    PatternMatcher m(c.patterns);
    EXPECT_EQ(matchesOf(m, c.text), c.want) << c.name;
  }
}

// Over many patterns of a small alphabet, where failures chain deep, the
// matcher reports what searching each pattern on its own finds.
TEST(PatternMatcher, AgreesWithASearchOfEachPattern) {
  std::mt19937 random(7);
  const auto word = [&](size_t min, size_t max) { return randomWord(random, min, max); };
  for (int round = 0; round < 50; ++round) {
    std::vector<std::string> patterns;
    for (int i = 0; i < 40; ++i) patterns.push_back(word(1, 8));
    const std::string text = word(200, 400);
    PatternMatcher m(patterns);
    EXPECT_EQ(matchesOf(m, text), naiveMatches(patterns, text)) << "round " << round;
  }
}

// Patterns told apart are so in the matcher: they count in no Longest, and
// each that ends where the bytes read end is named (with its kind and
// extra bytes), the longest first, as searching each on its own finds
// them; merged into another set of patterns they stay apart.
TEST(PatternMatcher, TellsWhereAPatternToldApartEndsApartFromTheOthers) {
  std::mt19937 random(13);
  const auto word = [&](size_t min, size_t max) { return randomWord(random, min, max); };
  for (int round = 0; round < 40; ++round) {
    PatternMatcher::Patterns patterns;
    std::vector<std::string> exact;
    std::vector<std::string> loose;
    for (int i = 0; i < 30; ++i) {
      const std::string w = word(1, 7);
      if (i % 3 == 0) {
        patterns.AddApart(w, static_cast<uint8_t>(1 + i % 2), std::string(w.size() + 1, static_cast<char>(i % 2)));
        loose.push_back(w);
      } else {
        patterns.Add(w);
        exact.push_back(w);
      }
    }
    PatternMatcher::Patterns merged;
    for (size_t i = 0; i < patterns.size(); ++i) merged.AddFrom(patterns, i);
    const PatternMatcher m(merged);
    const std::string text = word(200, 400);
    std::set<Match> longest;
    std::set<Match> told;
    PatternMatcher::State s = PatternMatcher::kStart;
    for (size_t i = 0; i < text.size(); ++i) {
      s = m.Next(s, static_cast<unsigned char>(text[i]));
      if (m.Longest(s) > 0) longest.emplace(i + 1, m.Longest(s));
      size_t last = SIZE_MAX;
      m.ForEachApart(s, [&](size_t length, size_t index) {
        EXPECT_LE(length, last) << "longest first";
        last = length;
        ASSERT_NE(merged.KindOf(index), 0);
        EXPECT_EQ(merged.ExtraOf(index), std::string(length + 1, static_cast<char>(merged.KindOf(index) - 1)));
        EXPECT_EQ(text.substr(i + 1 - length, length), merged[index]);
        told.emplace(i + 1, length);
      });
      EXPECT_EQ(m.Apart(s), last != SIZE_MAX);
    }
    EXPECT_EQ(longest, naiveMatches(exact, text)) << "round " << round;
    std::set<Match> every;
    for (const std::string& p : loose) {
      for (size_t at = text.find(p); at != std::string::npos; at = text.find(p, at + 1)) every.emplace(at + p.size(), p.size());
    }
    EXPECT_EQ(told, every) << "round " << round;
  }
}

// A growing matcher takes its tags in batches: after each, a tag is told
// wherever one ends, and its state is the start exactly where that of a
// matcher built of the same tags at once is, so that a search passes over
// the same bytes.
TEST(PatternMatcher, AGrowingMatcherTellsWhereATagEndsAsTheTagsCome) {
  std::mt19937 random(11);
  const auto word = [&](size_t min, size_t max) { return randomWord(random, min, max); };
  PatternMatcher growing = PatternMatcher::Growing(4);
  std::vector<std::string> tags;
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 5; ++i) {
      tags.push_back(word(4, 4));
      growing.AddTag(tags.back());
    }
    const PatternMatcher built(tags);
    const std::string text = word(200, 400);
    std::set<size_t> tagEnds;
    for (const Match& match : naiveMatches(tags, text)) tagEnds.insert(match.first);
    std::set<size_t> told;
    PatternMatcher::State s = PatternMatcher::kStart;
    PatternMatcher::State t = PatternMatcher::kStart;
    for (size_t i = 0; i < text.size(); ++i) {
      s = growing.Next(s, static_cast<unsigned char>(text[i]));
      t = built.Next(t, static_cast<unsigned char>(text[i]));
      EXPECT_EQ(s == PatternMatcher::kStart, t == PatternMatcher::kStart) << "round " << round << " at " << i;
      EXPECT_EQ(growing.Longest(s), 0u);
      if (growing.Tagged(s)) told.insert(i + 1);
    }
    EXPECT_EQ(told, tagEnds) << "round " << round;
  }
  EXPECT_EQ(growing.MaxLength(), 4u);
}

}  // namespace
}  // namespace tarvix::secrets
