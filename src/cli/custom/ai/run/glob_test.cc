/*
 * Runs pattern and name pairs through the matcher, covering wildcards, classes, escapes, case and
 * malformed patterns.
 */
#include "cli/custom/ai/run/glob.h"

#include <gtest/gtest.h>

namespace tarvix::airun {
namespace {

TEST(GlobTest, Matches) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  for (const Case& c : {
           // "é" is two bytes but one character, so "?" matches it. "**" is just two stars and
           // still stops at "/". The malformed group includes patterns equal to the name, which
           // shows there is no fallback to literal comparison.
           Case{"*.pyc", "a.pyc", true},
           Case{"*.pyc", "dir/a.pyc", false},
           Case{"docs/*.md", "docs/a.md", true},
           Case{"docs/*.md", "docs/sub/a.md", false},
           Case{"?", "é", true},
           Case{"?", "/", false},
           Case{"a?c", "abc", true},
           Case{"[a-c]x", "bx", true},
           Case{"[^a-c]x", "bx", false},
           Case{"[^a-c]x", "dx", true},
           Case{"[\\]]", "]", true},
           Case{"\\*", "*", true},
           Case{"\\*", "a", false},
           Case{"*", "", true},
           Case{"a*b*c", "axxbyyc", true},
           Case{"a*b*c", "axxbyy", false},
           Case{"**", "a/b", false},
           Case{"Data", "data", false},
           // Malformed patterns match nothing, not even themselves.
           Case{"[", "[", false},
           Case{"[]", "]", false},
           Case{"[z-a]", "b", false},
           Case{"a\\", "a\\", false},
           Case{"[-a]", "-", false},
       }) {
    EXPECT_EQ(globMatch(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
  }
}

}  // namespace
}  // namespace tarvix::airun
