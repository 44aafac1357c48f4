/*
 * Checks Align on whole texts: how far columns run, what counts towards a width, and how escaped
 * text passes through.
 */
#include "base/tabwriter/tabwriter.h"

#include <gtest/gtest.h>

namespace tarvix::tabwriter {
namespace {

TEST(AlignTest, Columns) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  };
  // In the nested run case the first column spans three lines, 3 + 2 = 5 wide. The middle line's
  // bb follows its last tab, so it is no cell and b and y are padded to 1 + 2 = 3.
  const Case cases[] = {
      {"one column", "ID:\tx\nName:\ty\n", "ID:    x\nName:  y\n"},
      {"indentation counts in the width", "Name:\ta\n  Version:\tb\n", "Name:       a\n  Version:  b\n"},
      {"a line without a tab ends the run", "A:\t1\nSpec:\n  Longer:\t2\n", "A:  1\nSpec:\n  Longer:  2\n"},
      {"a line with more cells starts a nested run", "a\tb\tc\naaa\tbb\nx\ty\tz\n", "a    b  c\naaa  bb\nx    y  z\n"},
      {"text after the last tab is not padded", "k:\tvalue   \n", "k:  value   \n"},
      {"no trailing line break", "a:\t1\nbb:\t2", "a:   1\nbb:  2"},
      {"empty cells still get the padding", "\tx\n\ty\n", "  x\n  y\n"},
      {"characters, not bytes", "\u00e9t\u00e9:\t1\nab:\t2\n", "\u00e9t\u00e9:  1\nab:   2\n"},
      {"empty text", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Align(c.in), c.want) << c.name;
}

// Escaped text passes through without its escape bytes; its characters
// count, and a tab inside it ends no cell.
TEST(AlignTest, EscapedText) {
  const std::string esc(1, kEscape);
  const std::string in =
      esc + "\x1b[34m" + esc + "ID" + esc + "\x1b[0m" + esc + ":\tx\n" + "Name:\ty\n" + esc + "a\tb" + esc + "\tz\n";
  // The first cell counts 5 + 2 + 4 + 1 = 12 characters with its colour sequences, so the column
  // is 14 wide and Name: gets 9 blanks.
  EXPECT_EQ(Align(in), "\x1b[34mID\x1b[0m:  x\nName:         y\na\tb           z\n");
}

}  // namespace
}  // namespace tarvix::tabwriter
