/*
 * Checks the character classes and the display width against code points picked at the edges of
 * each class. The class tests pass single code points, while the width test passes UTF-8 text and
 * so also covers decoding and invalid bytes.
 */
#include "base/text/unicode.h"

#include <gtest/gtest.h>

#include "base/text/width.h"

namespace tarvix::text {
namespace {

TEST(UnicodeTest, IsPrint) {
  struct Case {
    const char* name;
    char32_t r;
    bool print;
  };
  // Among white space only the ASCII space is printable, so U+00A0 and U+3000 are expected to fail
  // here although IsSpace accepts them.
  const Case cases[] = {
      {"letter", 'a', true},
      {"ascii space", ' ', true},
      {"tab", '\t', false},
      {"del", 0x7F, false},
      {"c1 control", 0x85, false},
      {"no-break space", 0xA0, false},
      {"soft hyphen (format)", 0xAD, false},
      {"latin e acute", 0xE9, true},
      {"combining acute", 0x301, true},
      {"unassigned", 0x378, false},
      {"zero width space", 0x200B, false},
      {"line separator", 0x2028, false},
      {"ideographic space", 0x3000, false},
      {"cjk", 0x65E5, true},
      {"private use", 0xE000, false},
      {"replacement char", 0xFFFD, true},
      {"byte order mark", 0xFEFF, false},
      {"emoji", 0x1F600, true},
      {"emoji added in unicode 15", 0x1FAE8, true},
      {"tag character", 0xE0001, false},
      {"noncharacter", 0x10FFFF, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPrint(c.r), c.print) << c.name;
}

TEST(UnicodeTest, IsSpace) {
  // U+2000 and U+200A are the two ends of the one range IsSpace tests by comparison; the other
  // values each have a case label of their own.
  for (char32_t r : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2000',
                     U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) {
    // The cast makes a failure print the code point as a hex number, since char32_t has no usable
    // stream output of its own.
    EXPECT_TRUE(IsSpace(r)) << std::hex << static_cast<uint32_t>(r);
  }
  // These draw little or nothing but are not white space, so TrimSpace must leave them in place.
  for (char32_t r : {U'a', U'\0', U'\u200B', U'\uFEFF', U'\u180E'}) {
    EXPECT_FALSE(IsSpace(r)) << std::hex << static_cast<uint32_t>(r);
  }
}

TEST(UnicodeTest, IsLetterAndIsDigit) {
  struct Case {
    const char* name;
    char32_t r;
    bool letter, digit;
  };
  // The two flags are never both true, but both may be false: marks, superscripts, Roman numerals
  // and emoji are neither letters nor decimal digits.
  const Case cases[] = {
      {"ascii letter", 'Q', true, false},
      {"ascii digit", '7', false, true},
      {"underscore", '_', false, false},
      {"apostrophe", '\'', false, false},
      {"feminine ordinal (Lo)", 0xAA, true, false},
      {"superscript two (No)", 0xB2, false, false},
      {"e acute", 0xE9, true, false},
      {"cyrillic", 0x0416, true, false},
      {"modifier letter (Lm)", 0x02B0, true, false},
      {"combining acute (Mn)", 0x301, false, false},
      {"arabic-indic digit", 0x0663, false, true},
      {"fullwidth digit", 0xFF15, false, true},
      {"cjk", 0x65E5, true, false},
      {"roman numeral (Nl)", 0x2160, false, false},
      {"mathematical bold digit", 0x1D7CE, false, true},
      {"emoji", 0x1F600, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLetter(c.r), c.letter) << c.name;
    EXPECT_EQ(IsDigit(c.r), c.digit) << c.name;
  }
}

TEST(WidthTest, DisplayWidth) {
  struct Case {
    const char* name;
    std::string_view in;
    size_t width;
  };
  // Widths add up per rune: "a\tb\x1B\n" is 2 because only a and b take a cell, and two CJK
  // characters of three bytes each give 4. U+02FF and U+0300 sit on either side of the limit below
  // which no table is read. A lone \xC2 is not a complete two-byte rune, so it counts 1 as an
  // invalid byte, and an "A" after it is still counted.
  const Case cases[] = {
      {"empty", "", 0},
      {"ascii", "abc", 3},
      {"controls", "a\tb\x1B\n", 2},
      {"cjk", "\xE6\x97\xA5\xE6\x9C\xAC", 4},
      {"hangul syllables", "\xED\x95\x9C\xEA\xB5\xAD", 4},
      {"fullwidth letter", "\xEF\xBC\xA1", 2},
      {"combining acute", "e\xCC\x81", 1},
      {"zero width joiner", "a\xE2\x80\x8D" "b", 2},
      {"emoji", "\xF0\x9F\x98\x80", 2},
      {"ambiguous greek", "\xCE\xB1", 1},
      {"soft hyphen", "\xC2\xAD", 1},
      {"conjoining jamo vowel", "\xE1\x85\xA1", 0},
      {"invalid byte", "a\xFF", 2},
      // Two-byte runes below U+0300 are measured without the tables.
      {"no-break spaces", "\xC2\xA0\xC2\xA0x", 3},
      {"c1 control", "\xC2\x85", 0},
      {"last rune before combining marks", "\xCB\xBF", 1},
      {"first combining mark", "e\xCC\x80", 1},
      {"lead byte at the end", "a\xC2", 2},
      {"lead byte without continuation", "\xC2" "A", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayWidth(c.in), c.width) << c.name;
}

}  // namespace
}  // namespace tarvix::text
