#include "cli/output/marshal/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvix::marshal {
namespace {

// Each sequence after runs of ASCII of every length around a word of eight
// bytes, so that it falls at every place of the word and across two.
TEST(UTF8Test, ValidAtEveryOffset) {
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
        EXPECT_EQ(IsValidUTF8(text), c.valid) << c.name << " after " << before << ", before " << after;
      }
    }
  }
  EXPECT_TRUE(IsValidUTF8(""));
  EXPECT_TRUE(IsValidUTF8(std::string(64, 'a') + std::string("\x00\x7f", 2)));
}

}  // namespace
}  // namespace tarvix::marshal
