/*
 * Compares UnifiedDiff with the output of the system's diff -u, so the expected hunks are not
 * written out by hand. Each case is cut with SplitLines, diffed, joined again and matched as one
 * text against what oracle() returns. A second test covers what that comparison leaves out: equal
 * inputs and the exact cutting of lines.
 */
#include "cli/output/diff/unified.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "base/fs/testing_tempdir.h"

namespace tarvix::diff {
namespace {

std::string numbered(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += "line " + std::to_string(i) + "\n";
  return out;
}

// The hunks of the system's diff -u, without its two file-name lines.
std::string oracle(const std::string& dir, const std::string& a, const std::string& b) {
  std::string pa = dir + "/a.txt", pb = dir + "/b.txt";
  std::ofstream(pa, std::ios::binary) << a;
  std::ofstream(pb, std::ios::binary) << b;
  std::string cmd = "diff -u '" + pa + "' '" + pb + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return "<popen failed>";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // diff exits with 1 when the files differ, so its exit status would not tell a failure from a
  // normal run.
  pclose(p);
  for (int header = 0; header < 2 && !out.empty(); ++header) {
    size_t nl = out.find('\n');
    out = nl == std::string::npos ? std::string() : out.substr(nl + 1);
  }
  return out;
}

TEST(UnifiedDiffTest, MatchesDiffU) {
  struct Case {
    std::string name, a, b;
  };
  const std::string longText = numbered(1, 40);
  std::string oneChangedDeep = longText;
  oneChangedDeep.replace(oneChangedDeep.find("line 20\n"), 8, "line twenty\n");
  std::string twoFar = longText;
  twoFar.replace(twoFar.find("line 5\n"), 7, "line five\n");
  twoFar.replace(twoFar.find("line 30\n"), 8, "line thirty\n");
  std::string twoNear = longText;
  twoNear.replace(twoNear.find("line 10\n"), 8, "line ten\n");
  twoNear.replace(twoNear.find("line 16\n"), 8, "line sixteen\n");
  std::string twoJustApart = longText;
  twoJustApart.replace(twoJustApart.find("line 10\n"), 8, "line ten\n");
  twoJustApart.replace(twoJustApart.find("line 17\n"), 8, "line seventeen\n");

  // Texts here are empty or end in a line feed, because diff -u adds a marker line after a last
  // line without one. The empty sides test the range of no lines: "from empty" starts with "@@
  // -0,0 +1,3 @@".
  const Case cases[] = {
      {"one line changed deep inside", longText, oneChangedDeep},
      {"changes far apart give two hunks", longText, twoFar},
      {"changes six lines apart share a hunk", longText, twoNear},
      {"changes seven lines apart give two hunks", longText, twoJustApart},
      {"first line changed", numbered(1, 10), "first\n" + numbered(2, 10)},
      {"last line removed", numbered(1, 10), numbered(1, 9)},
      {"lines appended", numbered(1, 5), numbered(1, 8)},
      {"from empty", "", numbered(1, 3)},
      {"to empty", numbered(1, 2), ""},
      {"single line replaced", "a\n", "b\n"},
      {"yaml field removed and added",
       "metadata:\n  id: x\n  name: old\nspec:\n  color: red\n  size: \"3\"\n",
       "metadata:\n  id: x\n  name: new\nspec:\n  size: \"3\"\n  tags:\n  - a\n"},
  };
  fs::testing::TempDir dir;
  for (const auto& c : cases) {
    // Three is the context that diff -u uses by default; another number would give different
    // hunks.
    auto got = UnifiedDiff(SplitLines(c.a), SplitLines(c.b), 3);
    ASSERT_TRUE(got.ok()) << c.name;
    std::string joined;
    for (const auto& l : *got) joined += l;
    EXPECT_EQ(joined, oracle(dir.path(), c.a, c.b)) << c.name;
  }
}

TEST(UnifiedDiffTest, EqualAndSplitting) {
  struct Case {
    std::string name, text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"line ends kept", "a\nb\n", {"a\n", "b\n"}},
      {"last line without end", "a\nb", {"a\n", "b"}},
      {"empty lines", "\n\n", {"\n", "\n"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitLines(c.text), c.lines) << c.name;
    auto same = UnifiedDiff(c.lines, c.lines, 3);
    ASSERT_TRUE(same.ok()) << c.name;
    EXPECT_TRUE(same->empty()) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::diff
