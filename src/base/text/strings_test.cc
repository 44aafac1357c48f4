/*
 * Checks the string helpers with tables of named inputs and expected results, one loop per table,
 * plus direct assertions for Join and the prefix and suffix tests. The cases lean on edges: empty
 * text, repeated or missing separators, multi-byte runes and invalid bytes.
 */
#include "base/text/strings.h"

#include <gtest/gtest.h>

namespace tarvix::text {
namespace {

TEST(StringsTest, Split) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string_view in, sep;
    V want;
  };
  // Some literals are cut in two after a hex escape: \x takes as many hex digits as follow, so an
  // adjoining "a" or "b" would become part of the escape.
  const Case cases[] = {
      {"simple", "a,b,c", ",", V{"a", "b", "c"}},
      {"empty input", "", ",", V{""}},
      {"no separator", "abc", ",", V{"abc"}},
      {"empty pieces", ",a,,b,", ",", V{"", "a", "", "b", ""}},
      {"long separator", "a::b::", "::", V{"a", "b", ""}},
      {"runes", "a\xE6\x97\xA5" "b", "", V{"a", "\xE6\x97\xA5", "b"}},
      {"runes of invalid input", "\xFF" "a", "", V{"\xFF", "a"}},
      {"runes of empty input", "", "", V{}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.in, c.sep), c.want) << c.name;
}

TEST(StringsTest, Join) {
  EXPECT_EQ(Join(std::vector<std::string>{}, ","), "");
  EXPECT_EQ(Join(std::vector<std::string>{"a"}, ","), "a");
  // An empty part still takes a separator on each side.
  EXPECT_EQ(Join(std::vector<std::string>{"a", "", "c"}, ", "), "a, , c");
  EXPECT_EQ(Join(std::vector<std::string_view>{"x", "y"}, " or "), "x or y");
}

TEST(StringsTest, Trim) {
  struct Case {
    const char* name;
    // The calls run while the table is built; their views stay valid because they point into
    // string literals, which live as long as the program.
    std::string_view got, want;
  };
  // In the replacement case \xFF and \xFE both decode as kRuneError, the same value as the encoded
  // U+FFFD in the cutset, so both ends are trimmed.
  const Case cases[] = {
      {"space", TrimSpace(" \t\n x y \r\n"), "x y"},
      {"unicode space", TrimSpace("\xC2\xA0\xE3\x80\x80z\xE2\x80\xA8"), "z"},
      {"all space", TrimSpace("  \t "), ""},
      {"zero width space is not space", TrimSpace("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a"},
      {"cutset", Trim("xxhixyx", "xy"), "hi"},
      {"unicode cutset", Trim("\xC2\xA1\xC2\xA1hi!!", "!\xC2\xA1"), "hi"},
      {"empty cutset", Trim(" a ", ""), " a "},
      {"invalid bytes with replacement in cutset", Trim("\xFF" "a\xFE", "\xEF\xBF\xBD"), "a"},
      {"prefix", TrimPrefix("--flag", "--"), "flag"},
      {"prefix once", TrimPrefix("----flag", "--"), "--flag"},
      {"no prefix", TrimPrefix("flag", "--"), "flag"},
      {"suffix", TrimSuffix("file.yaml", ".yaml"), "file"},
      {"no suffix", TrimSuffix("file.yaml", ".json"), "file.yaml"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(StringsTest, CaseAndReplace) {
  struct Case {
    const char* name;
    // These own their text, since the functions return strings by value: a view would dangle once
    // its row was built.
    std::string got, want;
  };
  const Case cases[] = {
      {"lower", ToLower("HeLLo-World_9"), "hello-world_9"},
      {"lower keeps non-ascii", ToLower("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89"},
      {"upper", ToUpper("table(id)"), "TABLE(ID)"},
      {"capitalize", CapitalizeFirst("hello world"), "Hello world"},
      {"capitalize empty", CapitalizeFirst(""), ""},
      {"capitalize digit", CapitalizeFirst("1st"), "1st"},
      {"capitalize non-ascii unchanged", CapitalizeFirst("\xC3\xA9lan"), "\xC3\xA9lan"},
      {"replace first only", ReplaceFirst("a-b-c", "-", "+"), "a+b-c"},
      {"replace missing", ReplaceFirst("abc", "x", "y"), "abc"},
      {"replace with longer", ReplaceFirst("{id}/x", "{id}", "12345"), "12345/x"},
      {"replace empty from inserts", ReplaceFirst("abc", "", "x"), "xabc"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
  EXPECT_TRUE(HasPrefix("--help", "--"));
  // Text shorter than the prefix or suffix cannot match.
  EXPECT_FALSE(HasPrefix("-", "--"));
  EXPECT_TRUE(HasSuffix("x.log", ".log"));
  EXPECT_FALSE(HasSuffix("log", ".log"));
}

}  // namespace
}  // namespace tarvix::text
