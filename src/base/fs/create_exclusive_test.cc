/*
 * Exercises CreateExclusive in a temporary directory: the names it forms, the descriptors and
 * modes it gives, and how it fails. A successful result is checked from both sides, the path by
 * its text and file mode, the descriptor by writing to it. The test owns each returned descriptor
 * and closes it. Failures cover a path separator in either part of the name and a directory that
 * does not exist.
 */
#include "base/fs/create_exclusive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/fs/testing_tempdir.h"
#include "base/io/io.h"

namespace tarvix::fs {
namespace {

using testing::CurrentUmask;
using testing::ModeOf;
using testing::TempDir;

TEST(CreateExclusiveTest, NewNamesWithPrefixAndSuffix) {
  TempDir dir;
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    Result<CreatedFile> f = CreateExclusive(dir.path(), "cli-20260101T000000.000000000Z-", ".log", 0600);
    ASSERT_TRUE(f.ok()) << f.error().Message();
    EXPECT_GE(f->fd, 0);
    EXPECT_EQ(Dir(f->path), dir.path());
    const std::string base = Base(f->path);
    EXPECT_TRUE(base.starts_with("cli-20260101T000000.000000000Z-")) << base;
    EXPECT_TRUE(base.ends_with(".log")) << base;
    // The prefix is 31 characters long and the suffix 4, so what is left between them is the part
    // CreateExclusive chose, which must be decimal digits.
    const std::string number = base.substr(31, base.size() - 31 - 4);
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << base;
    EXPECT_EQ(ModeOf(f->path), 0600 & ~static_cast<int>(CurrentUmask()));
    EXPECT_EQ(::write(f->fd, "x", 1), 1);
    ::close(f->fd);
    names.insert(f->path);
  }
  // The set drops repeats, so 20 entries mean that 20 calls with the same arguments gave 20
  // different paths.
  EXPECT_EQ(names.size(), 20u);

  Result<CreatedFile> slash = CreateExclusive(dir.path() + "/", "a", ".tmp", 0600);
  ASSERT_TRUE(slash.ok());
  EXPECT_EQ(Dir(slash->path), dir.path());
  ::close(slash->fd);
}

TEST(CreateExclusiveTest, Errors) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string dir, prefix, suffix, want;
  };
  const Case cases[] = {
      {"separator in prefix", dir.path(), "a/b", ".log", "createtemp a/b*.log: pattern contains path separator"},
      {"separator in suffix", dir.path(), "a", "/x", "createtemp a*/x: pattern contains path separator"},
  };
  for (const Case& c : cases) {
    Result<CreatedFile> f = CreateExclusive(c.dir, c.prefix, c.suffix, 0600);
    ASSERT_FALSE(f.ok()) << c.name;
    EXPECT_EQ(f.error().Message(), c.want) << c.name;
  }
  Result<CreatedFile> missing = CreateExclusive(dir / "missing", "p", "", 0600);
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(io::IsNotExist(missing.error()));
  // The digits that follow the prefix cannot be known beforehand, so the message is compared just
  // up to them.
  EXPECT_TRUE(missing.error().Message().starts_with("open " + (dir / "missing/p"))) << missing.error().Message();
}

}  // namespace
}  // namespace tarvix::fs
