/*
 * Checks LookPath against small script files in temporary directories, passing PATH through a
 * MapEnv so that the real environment plays no part. The tests cover the order of the search, the
 * exact error texts, and the refusal of matches found through relative entries. The last of these
 * changes the working directory of the whole process and puts it back at the end.
 */
#include "base/fs/lookpath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "base/fs/file.h"
#include "base/fs/testing_tempdir.h"

namespace tarvix::fs {
namespace {

using testing::TempDir;

void MakeFile(const std::string& path, mode_t mode) {
  // The stream is closed at the end of this statement, before the chmod. Setting the mode
  // explicitly keeps it independent of the umask.
  std::ofstream(path) << "#!/bin/sh\n";
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

TEST(LookPathTest, SearchesPath) {
  TempDir dir;
  const std::string first = dir / "first", second = dir / "second";
  ASSERT_FALSE(MkdirAll(first, 0755));
  ASSERT_FALSE(MkdirAll(second, 0755));
  MakeFile(first + "/plain", 0644);  // not executable: skipped
  MakeFile(second + "/plain", 0755);
  MakeFile(first + "/tool", 0755);
  MakeFile(second + "/tool", 0755);
  ASSERT_FALSE(MkdirAll(first + "/adir", 0755));  // directories never match
  MakeFile(second + "/adir", 0755);
  // The empty entry stands for the working directory, which is searched between the two. The test
  // counts on it holding no executable with these names, since a match there would be refused as
  // relative.
  const std::string path = first + "::" + second;  // an empty entry in between

  struct Case {
    const char* name;
    std::string want;
  };
  const Case cases[] = {
      {"tool", first + "/tool"},
      {"plain", second + "/plain"},
      {"adir", second + "/adir"},
  };
  for (const Case& c : cases) {
    Result<std::string> got = LookPath(c.name, env::MapEnv{{"PATH", path}});
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

TEST(LookPathTest, Errors) {
  TempDir dir;
  MakeFile(dir / "noexec", 0644);
  MakeFile(dir / "tool", 0755);
  struct Case {
    const char* name;
    std::string file, path, want;
    // Tells whether the error must match ExecNotFound. A name with a slash keeps its own reason,
    // so "noexec" found through PATH counts as not found, while its full path gives "Permission
    // denied".
    bool notFound;
  };
  const Case cases[] = {
      {"missing", "kubectl", dir.path(), R"(exec: "kubectl": executable file not found in $PATH)", true},
      {"empty PATH", "tool", "", R"(exec: "tool": executable file not found in $PATH)", true},
      {"not executable", "noexec", dir.path(), R"(exec: "noexec": executable file not found in $PATH)", true},
      {"quoted name", "a\"b", dir.path(), R"(exec: "a\"b": executable file not found in $PATH)", true},
      {"empty name", "", dir.path(), R"(exec: "": executable file not found in $PATH)", true},
      {"slash name missing", dir / "nope", dir.path(),
       "exec: \"" + (dir / "nope") + "\": stat " + (dir / "nope") + ": No such file or directory", false},
      {"slash name directory", dir.path() + "/", "", "exec: \"" + dir.path() + "/\": Is a directory", false},
      {"slash name not executable", dir / "noexec", "", "exec: \"" + (dir / "noexec") + "\": Permission denied",
       false},
  };
  for (const Case& c : cases) {
    Result<std::string> got = LookPath(c.file, env::MapEnv{{"PATH", c.path}});
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(got.error().Message(), c.want) << c.name;
    EXPECT_EQ(errors::Is(got.error(), ExecNotFound()), c.notFound) << c.name;
  }

  // A name with a slash never consults PATH, so an empty environment is enough.
  EXPECT_EQ(*LookPath(dir / "tool", env::MapEnv{}), dir / "tool");
}

TEST(LookPathTest, RelativeEntriesAreRefused) {
  TempDir dir;
  MakeFile(dir / "tool", 0755);
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
  // Relative entries are resolved against the working directory, so the test has to move to where
  // the tool is for them to match.
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  for (const char* path : {"", ".", "/nonexistent:.", "/nonexistent::/bin"}) {
    Result<std::string> got = LookPath("tool", env::MapEnv{{"PATH", path}});
    // An empty PATH as a whole means nothing to search, unlike an empty entry within a longer
    // PATH, which means the working directory.
    if (std::string_view(path).empty()) {
      EXPECT_TRUE(errors::Is(got.error(), ExecNotFound())) << path;
      continue;
    }
    ASSERT_FALSE(got.ok()) << path;
    EXPECT_EQ(got.error().Message(), R"(exec: "tool": cannot run executable found relative to current directory)")
        << path;
    EXPECT_TRUE(errors::Is(got.error(), ExecRelative())) << path;
  }
  ASSERT_EQ(::chdir(cwd), 0);
}

}  // namespace
}  // namespace tarvix::fs
