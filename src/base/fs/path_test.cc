/*
 * Checks the lexical path functions with tables of inputs and expected results, each walked by a
 * loop that names the failing case. Only the test of absolute paths depends on the process, as it
 * reads the working directory first. No case needs its path to exist on disk.
 */
#include "base/fs/path.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace tarvix::fs {
namespace {

struct Case {
  std::string_view in, want;
};

TEST(PathTest, Clean) {
  // A ".." with nothing left to remove stays in a relative path. In the longest case two of them
  // take away def and abc, the third stays, ghi and jkl come and go, and one more stays, which
  // gives "../../mno".
  const Case cases[] = {
      {"", "."},
      {"abc", "abc"},
      {"abc/def", "abc/def"},
      {".", "."},
      {"..", ".."},
      {"../..", "../.."},
      {"../../abc", "../../abc"},
      {"/abc", "/abc"},
      {"/", "/"},
      {"abc/", "abc"},
      {"./", "."},
      {"../", ".."},
      {"/abc/", "/abc"},
      {"abc//def//ghi", "abc/def/ghi"},
      {"//abc", "/abc"},
      {"///abc//", "/abc"},
      {"abc/./def", "abc/def"},
      {"/./abc/def", "/abc/def"},
      {"abc/.", "abc"},
      {"abc/def/ghi/../jkl", "abc/def/jkl"},
      {"abc/def/../ghi/../jkl", "abc/jkl"},
      {"abc/def/..", "abc"},
      {"abc/def/../..", "."},
      {"/abc/def/../..", "/"},
      {"abc/def/../../..", ".."},
      {"/abc/def/../../..", "/"},
      {"abc/def/../../../ghi/jkl/../../../mno", "../../mno"},
      {"/../abc", "/abc"},
      {"abc/./../def", "def"},
      {"abc//./../def", "def"},
      {"abc/../../././../def", "../../def"},
      {"..abc/.def", "..abc/.def"},
  };
  for (const Case& c : cases) EXPECT_EQ(Clean(c.in), c.want) << c.in;
}

TEST(PathTest, Join) {
  struct JoinCase {
    // The list only refers to its parts; the table is initialized in place, so the arrays behind
    // the lists live as long as it does.
    std::initializer_list<std::string_view> parts;
    std::string_view want;
  };
  const JoinCase cases[] = {
      {{"a", "b"}, "a/b"},
      {{"a", ""}, "a"},
      {{"", "b"}, "b"},
      {{"/", "a"}, "/a"},
      {{"/", ""}, "/"},
      {{"a/", "b"}, "a/b"},
      {{"a/", ""}, "a"},
      {{"", ""}, ""},
      {{}, ""},
      {{"a", "../b"}, "b"},
      {{"/a", "/b"}, "/a/b"},
      {{"/tmp/x", "logs", "cli-1.log"}, "/tmp/x/logs/cli-1.log"},
  };
  for (const JoinCase& c : cases) EXPECT_EQ(JoinList(c.parts), c.want) << c.want;
  EXPECT_EQ(Join(std::string("/etc"), "x", std::string_view("y")), "/etc/x/y");
}

TEST(PathTest, DirAndBase) {
  struct DirBase {
    std::string_view in, dir, base;
  };
  // Dir and Base do not always split a path: "x/" gives "x" for both, since Dir cuts after the
  // last slash while Base first drops trailing ones.
  const DirBase cases[] = {
      {"", ".", "."},
      {".", ".", "."},
      {"/.", "/", "."},
      {"/", "/", "/"},
      {"////", "/", "/"},
      {"/foo", "/", "foo"},
      {"x/", "x", "x"},
      {"abc", ".", "abc"},
      {"abc/def", "abc", "def"},
      {"a/b/.x", "a/b", ".x"},
      {"a/b/c.", "a/b", "c."},
      {"/tmp/x/my.yaml", "/tmp/x", "my.yaml"},
      {"a//b//", "a/b", "b"},
  };
  for (const DirBase& c : cases) {
    EXPECT_EQ(Dir(c.in), c.dir) << c.in;
    EXPECT_EQ(Base(c.in), c.base) << c.in;
  }
}

TEST(PathTest, Abs) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
  const Case cases[] = {
      {"/a/../b/", "/b"},
      {"/", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(*Abs(c.in), c.want) << c.in;
  // The ".." cancels y and the "." goes, so only x is left below the working directory.
  EXPECT_EQ(*Abs("x/./y/.."), Join(std::string(cwd), "x"));
  EXPECT_EQ(*Abs(""), Clean(cwd));
  EXPECT_EQ(*Abs("."), Clean(cwd));
}

}  // namespace
}  // namespace tarvix::fs
