#include "base/text/normal_forms.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvix::text {
namespace normal_forms_test {
namespace {

TEST(Normalized, ComposesAndFoldsAsUnicodeSays) {
  struct Case {
    const char* name;
    std::string text;
    std::string nfc;
    std::string nfkc;
  };
  const Case cases[] = {
      {"ASCII", "plain ASCII 123", "plain ASCII 123", "plain ASCII 123"},
      {"a letter and its mark", "caf" "e\xcc\x81", "caf\xc3\xa9", "caf\xc3\xa9"},
      // U+1EC7: the dot below comes first in canonical order, whichever
      // way the marks were written.
      {"two marks out of order", "e\xcc\x82\xcc\xa3", "\xe1\xbb\x87", "\xe1\xbb\x87"},
      {"two marks in order", "e\xcc\xa3\xcc\x82", "\xe1\xbb\x87", "\xe1\xbb\x87"},
      // A second mark of the same class is blocked by the first.
      {"a blocked mark", "a\xcc\x81\xcc\x80", "\xc3\xa1\xcc\x80", "\xc3\xa1\xcc\x80"},
      {"Hangul jamo", "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8", "\xea\xb0\x81", "\xea\xb0\x81"},
      {"a Hangul syllable stays", "\xea\xb0\x81", "\xea\xb0\x81", "\xea\xb0\x81"},
      {"the angstrom sign, a singleton", "\xe2\x84\xab", "\xc3\x85", "\xc3\x85"},
      // U+0958 is excluded from composition: NFC leaves it decomposed.
      {"a composition exclusion", "\xe0\xa5\x98", "\xe0\xa4\x95\xe0\xa4\xbc", "\xe0\xa4\x95\xe0\xa4\xbc"},
      {"a ligature and full-width letters", "\xef\xac\x81nal \xef\xbd\x93\xef\xbd\x85\xef\xbd\x83\xef\xbd\x92\xef\xbd\x85\xef\xbd\x94",
       "\xef\xac\x81nal \xef\xbd\x93\xef\xbd\x85\xef\xbd\x83\xef\xbd\x92\xef\xbd\x85\xef\xbd\x94", "final secret"},
      {"a compatibility form that composes", "\xe2\x91\xa0 \xef\xbe\x8a\xef\xbe\x9f", "\xe2\x91\xa0 \xef\xbe\x8a\xef\xbe\x9f",
       "1 \xe3\x83\x91"},
      {"a mark with no letter before it", "\xcc\x81" "abc", "\xcc\x81" "abc", "\xcc\x81" "abc"},
      {"bytes that are no UTF-8", "ab\xff\xc3", "ab\xff\xc3", "ab\xff\xc3"},
      {"a character beyond the first plane", "\xf0\x9d\x90\x80", "\xf0\x9d\x90\x80", "A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Normalized(c.text, false), c.nfc) << c.name;
    EXPECT_EQ(Normalized(c.text, true), c.nfkc) << c.name;
  }
}

}  // namespace
}  // namespace normal_forms_test
}  // namespace tarvix::text
