#include "base/text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvix::text {
namespace {

TEST(Utf8Test, DecodeRune) {
  struct Case {
    const char* name;
    std::string_view in;
    char32_t rune;
    size_t size;
  };
  const Case cases[] = {
      {"empty", "", kRuneError, 0},
      {"ascii", "ab", 'a', 1},
      {"two bytes", "\xC3\xA9x", 0xE9, 2},
      {"three bytes", "\xE2\x82\xAC", 0x20AC, 3},
      {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
      {"encoded replacement char", "\xEF\xBF\xBD", 0xFFFD, 3},
      {"max rune", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"lone continuation", "\x80", kRuneError, 1},
      {"overlong nul", "\xC0\x80", kRuneError, 1},
      {"overlong three bytes", "\xE0\x80\xAF", kRuneError, 1},
      {"surrogate", "\xED\xA0\x80", kRuneError, 1},
      {"above max", "\xF4\x90\x80\x80", kRuneError, 1},
      {"truncated", "\xE2\x82", kRuneError, 1},
      {"bad continuation", "\xE2\x28\xA1", kRuneError, 1},
      {"invalid lead", "\xFF", kRuneError, 1},
  };
  for (const Case& c : cases) {
    DecodedRune d = DecodeRune(c.in);
    EXPECT_EQ(d.rune, c.rune) << c.name;
    EXPECT_EQ(d.size, c.size) << c.name;
  }
}

TEST(Utf8Test, AppendRoundTripsAndReplacesInvalid) {
  for (char32_t r : {char32_t{0}, char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800},
                     char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
    std::string s;
    AppendRune(s, r);
    DecodedRune d = DecodeRune(s);
    EXPECT_EQ(d.rune, r) << std::hex << static_cast<uint32_t>(r);
    EXPECT_EQ(d.size, s.size()) << std::hex << static_cast<uint32_t>(r);
  }
  std::string s;
  AppendRune(s, 0xD800);
  AppendRune(s, 0x110000);
  EXPECT_EQ(s, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8Test, CountAndValidate) {
  EXPECT_EQ(RuneCount(""), 0u);
  EXPECT_EQ(RuneCount("a\xFF\xC3\xA9\xE6\x97\xA5"), 4u);
  EXPECT_EQ(RuneCount("\xE2\x82"), 2u);  // each byte of a truncated rune counts
  EXPECT_TRUE(ValidUTF8("h\xC3\xA9llo \xF0\x9F\x98\x80"));
  EXPECT_FALSE(ValidUTF8("ok\xC0\x80"));
  EXPECT_FALSE(ValidUTF8("\xED\xA0\x80"));
}

// Long ASCII runs are read a word at a time: a fault just after a run, one
// straddling a word's end and one in the last bytes must still be seen, at
// the byte where it starts.
TEST(Utf8Test, ValidateLongTexts) {
  struct Case {
    const char* name;
    std::string in;
    size_t invalidAt;  // npos: valid
  };
  const size_t valid = std::string::npos;
  const std::string run(16, 'a');
  const std::vector<Case> cases = {
      {"ascii of two words", run, valid},
      {"ascii of odd length", run + "abc", valid},
      {"rune after a run", run + "\xC3\xA9" + run, valid},
      {"rune across a word end", "abcdefg\xE6\x97\xA5" + run, valid},
      {"bad byte after a run", run + "\xFF" + run, 16},
      {"cut rune across a word end", "abcdefg\xE6\x97" + run, 7},
      {"surrogate in the tail", run + "abcd\xED\xA0\x80", 20},
      {"cut rune at the end", run + "\xC3", 16},
      {"overlong after a rune", "\xC3\xA9\xC0\xAF", 2},
      {"past U+10FFFF after a run", run + "\xF4\x90\x80\x80", 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValidUTF8(c.in), c.invalidAt == valid) << c.name;
    EXPECT_EQ(InvalidUTF8At(c.in), c.invalidAt) << c.name;
  }
}

// Each sequence after runs of ASCII of every length around a word of eight
// bytes, so that it falls at every place of the word and across two.
TEST(Utf8Test, ValidAtEveryOffset) {
  struct Case {
    std::string name;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"ASCII", "a", true},
      {"two bytes", "\xc3\xa9", true},
      {"three bytes", "\xe6\x97\xa5", true},
      {"four bytes", "\xf0\x9f\x9a\x80", true},
      {"highest code point", "\xf4\x8f\xbf\xbf", true},
      {"stray continuation", "\x80", false},
      {"cut two-byte", "\xc3", false},
      {"cut four-byte", "\xf0\x9f\x9a", false},
      {"overlong", "\xc0\xaf", false},
      {"overlong three-byte", "\xe0\x80\xaf", false},
      {"surrogate", "\xed\xa0\x80", false},
      {"above U+10FFFF", "\xf4\x90\x80\x80", false},
      {"never a lead", "\xff", false},
      {"continuation replaced by ASCII", "\xe6\x97z", false},
  };
  for (const Case& c : cases) {
    for (size_t before = 0; before <= 17; ++before) {
      for (size_t after : {0, 1, 9}) {
        const std::string text = std::string(before, 'x') + c.text + std::string(after, 'y');
        EXPECT_EQ(ValidUTF8(text), c.valid) << c.name << " after " << before << ", before " << after;
      }
    }
  }
  EXPECT_TRUE(ValidUTF8(""));
  EXPECT_TRUE(ValidUTF8(std::string(64, 'a') + std::string("\x00\x7f", 2)));
}

// Every byte that starts no sequence becomes one U+FFFD; the sequences
// around it, an encoded U+FFFD among them, are kept as they are.
TEST(Utf8Test, ToValidUTF8) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  };
  const std::string r = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"valid", "h\xC3\xA9llo \xF0\x9F\x98\x80", "h\xC3\xA9llo \xF0\x9F\x98\x80"},
      {"encoded replacement kept", r + "a", r + "a"},
      {"bad byte after a run", std::string(16, 'a') + "\xFF" + "b", std::string(16, 'a') + r + "b"},
      {"cut rune: one per byte", "x\xE6\x97", "x" + r + r},
      {"overlong", "\xC0\xAFz", r + r + "z"},
      {"surrogate", "\xED\xA0\x80", r + r + r},
      {"valid after invalid", "\xFF\xC3\xA9", r + "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToValidUTF8(c.in), c.want) << c.name;
    EXPECT_TRUE(ValidUTF8(ToValidUTF8(c.in))) << c.name;
  }
}

TEST(Utf8Test, TruncateUTF8Bytes) {
  struct Case {
    std::string in;
    size_t limit;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"short", 10, "short"},
      {"exact", 5, "exact"},
      {"abcdef", 3, "abc"},
      {"aé", 2, "a"},  // é is two bytes: never split
      {"aé", 3, "aé"},
      {"日本語", 7, "日本"},
      {"a\xff\xfe", 2, "a\xff"},  // an invalid byte is one character
      {"é", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TruncateUTF8Bytes(c.in, c.limit), c.want) << c.in << " " << c.limit;
}

}  // namespace
}  // namespace tarvix::text
