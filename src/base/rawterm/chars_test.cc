/*
 * Pins down how text is counted, sliced and cropped for the terminal, and when a byte prefix is a
 * complete character. The tables set code points against visible characters, which differ once
 * control sequences appear. Malformed UTF-8 is covered because the functions must still advance
 * over it.
 */
#include "base/rawterm/chars.h"

#include "base/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvix::rawterm {
namespace {

TEST(RawtermCharsTest, CountsVisibleCharacters) {
  struct Case {
    std::string name;
    std::string text;
    size_t runes;
    size_t visible;
  };
  // The colour row has 5 + 2 + 4 = 11 characters, of which the two letters show. An unfinished
  // sequence runs to the end of the text, so only "ab" counts there.
  const Case cases[] = {
      {"ascii", "abc", 3, 3},
      {"multibyte", "\u2713 ok", 4, 4},
      {"wide character counts one", "\u6771", 1, 1},
      {"invalid bytes count one each", "a\xff\xfe", 3, 3},
      {"truncated sequence", "\xe2\x82", 2, 2},
      {"colour codes count nothing", "\x1b[33mab\x1b[0m", 11, 2},
      {"sequence without final byte", "ab\x1b[12", 6, 2},
      {"escape without bracket counts", "a\x1bZ", 3, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::RuneCount(c.text), c.runes) << c.name;
    EXPECT_EQ(VisibleLen(c.text), c.visible) << c.name;
  }
}

TEST(RawtermCharsTest, SlicesAndCrops) {
  EXPECT_EQ(RuneSlice("h\u00e9llo", 1, 3), "\u00e9ll");
  EXPECT_EQ(RuneSlice("abc", 2, 10), "c");
  // A start past the end is clamped to the size of the text, which gives an empty slice.
  EXPECT_EQ(RuneSlice("abc", 5, 1), "");
  struct Case {
    std::string name;
    std::string text;
    size_t n;
    std::string want;
  };
  // In "styled text cut" the third letter meets the cut with bold still on, so a reset is
  // appended; in "cut after a reset" no style is open and none is added.
  const Case cases[] = {
      {"plain", "abcdef", 3, "abc"},
      {"shorter", "ab", 5, "ab"},
      {"styled text cut", "\x1b[1mabcdef\x1b[0m", 2, "\x1b[1mab\x1b[0m"},
      {"styled text fits", "\x1b[1mab\x1b[0m", 2, "\x1b[1mab\x1b[0m"},
      {"cut after a reset", "\x1b[2mab\x1b[0mcd", 3, "\x1b[2mab\x1b[0mc"},
      {"zero", "abc", 0, ""},
      {"multibyte", "\u2713\u2713\u2713", 2, "\u2713\u2713"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CropVisible(c.text, c.n), c.want) << c.name;
  }
}

TEST(RawtermCharsTest, TellsCompleteCharacters) {
  struct Case {
    std::string name;
    std::string bytes;
    bool full;
  };
  // E0 needs a second byte in A0..BF, so no further byte could complete E0 80 and it counts as
  // full.
  const Case cases[] = {
      {"ascii", "a", true},
      {"two bytes", "\xc3\xa9", true},
      {"first of two", "\xc3", false},
      {"first two of three", "\xe2\x9c", false},
      {"first three of four", "\xf0\x9f\x9a", false},
      {"invalid lead", "\xff", true},
      {"lone continuation", "\x80", true},
      {"bad second byte", "\xe2\x41", true},
      {"overlong start", "\xe0\x80", true},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FullRune(c.bytes), c.full) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::rawterm
