/*
 * Pins how many terminal columns text takes, first for whole UTF-8 strings through DisplayWidth,
 * then for single code points through CodePointWidth. The string cases add decoding and invalid
 * bytes to the sums; the code point cases sit mostly at the borders between width classes.
 */
#include "base/table/width.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvix::table {
namespace {

TEST(DisplayWidthTest, CountsTerminalColumns) {
  struct Case {
    std::string name;
    std::string text;
    size_t want;
  };
  // Widths add up per code point: the three conjoining jamo give 2 + 0 + 0 = 2. Bytes that form no
  // valid sequence count one each, so ab followed by the first three bytes of a four-byte emoji
  // gives 2 + 3 = 5, and an encoded surrogate gives 3, not the width of one character.
  const Case cases[] = {
      {"empty", "", 0},
      {"ascii", "metadata.id", 11},
      {"latin precomposed", "caf\u00e9", 4},
      {"combining acute", "cafe\u0301", 4},
      {"combining marks stacked", "a\u0300\u0301\u0302", 1},
      {"cjk ideographs", "\u6771\u4eac", 4},
      {"hiragana and ascii", "\u3042a", 3},
      {"hangul syllable", "\ud55c", 2},
      {"conjoining hangul jamo", "\u1100\u1161\u11a8", 2},
      {"fullwidth latin", "\uff21\uff22", 4},
      {"halfwidth katakana", "\uff71", 1},
      {"emoji", "\U0001F680", 2},
      {"cjk extension b", "\U00020000", 2},
      {"box drawing counts one", "\u250c\u2500\u2510\u2503\u2550\u256d", 6},
      {"ambiguous greek", "\u03b1", 1},
      {"zero width space and joiner", "a\u200b\u200db", 2},
      {"variation selector", "\u2764\ufe0f", 1},
      {"soft hyphen is drawn", "a\u00adb", 3},
      {"controls count zero", "a\tb\x1b\x7f", 2},
      {"line break counts zero", "ab\ncd", 4},
      {"c1 control", "\u0085", 0},
      {"invalid lead byte", "a\xffz", 3},
      {"lone continuation byte", "\x80", 1},
      {"truncated sequence", "\xe6\x9d", 2},
      {"truncated at end after text", "ab\xf0\x9f\x9a", 5},
      {"overlong encoding", "\xc0\xaf", 2},
      {"encoded surrogate", "\xed\xa0\x80", 3},
      {"beyond unicode", "\xf4\x90\x80\x80", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayWidth(c.text), c.want) << c.name;
  }
}

TEST(CodePointWidthTest, ClassifiesRangeEdges) {
  struct Case {
    std::string name;
    char32_t cp;
    int want;
  };
  // Neighbouring values catch a range that is off by one: 0x036F is 0 and 0x0370 is 1, 0x115F is 2
  // and 0x1160 is 0. 0x302A lies among wide characters yet must give 0, so combining marks take
  // precedence over the wide class.
  const Case cases[] = {
      {"nul", 0x0000, 0},
      {"space", 0x0020, 1},
      {"delete", 0x007F, 0},
      {"no-break space", 0x00A0, 1},
      {"first combining diacritic", 0x0300, 0},
      {"last combining diacritic", 0x036F, 0},
      {"after combining diacritics", 0x0370, 1},
      {"hangul choseong first", 0x1100, 2},
      {"hangul choseong last", 0x115F, 2},
      {"hangul jungseong filler", 0x1160, 0},
      {"ideographic space", 0x3000, 2},
      {"ideographic tone mark is combining", 0x302A, 0},
      {"cjk unified last", 0x9FFF, 2},
      {"yi syllable", 0xA000, 2},
      {"hangul syllables last", 0xD7A3, 2},
      {"hangul jamo extended b", 0xD7B0, 0},
      {"byte order mark", 0xFEFF, 0},
      {"fullwidth exclamation", 0xFF01, 2},
      {"fullwidth cent", 0xFFE0, 2},
      {"halfwidth won", 0xFFE6, 2},
      {"halfwidth forms light vertical", 0xFFE8, 1},
      {"plane 3 last", 0x3FFFD, 2},
      {"tag character", 0xE0041, 0},
      {"variation selector supplement", 0xE0100, 0},
      {"last code point", 0x10FFFF, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodePointWidth(c.cp), c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::table
