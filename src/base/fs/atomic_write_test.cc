#include "base/fs/atomic_write.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "base/fs/file.h"
#include "base/fs/testing_tempdir.h"
#include "base/io/io.h"

namespace tarvix::fs {
namespace {

using testing::CurrentUmask;
using testing::ModeOf;
using testing::TempDir;

// The names in path, to see that no temporary file is left behind.
std::vector<std::string> Names(const std::string& path) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(path)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(AtomicWriteTest, CreatesAndReplaces) {
  TempDir dir;
  const std::string target = dir / "config.yaml";
  struct Case {
    const char* name;
    std::string data;
    mode_t mode;
  };
  const Case cases[] = {
      {"create", "a: 1\n", 0600},
      {"replace with other mode", "b: 2\n", 0644},
      {"replace with empty", "", 0600},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(WriteFileAtomic(target, c.data, c.mode)) << c.name;
    EXPECT_EQ(*ReadFile(target, io::kDocumentSizeLimit), c.data) << c.name;
    EXPECT_EQ(ModeOf(target), static_cast<int>(c.mode & ~CurrentUmask())) << c.name;
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"config.yaml"}) << c.name;
  }
}

TEST(AtomicWriteTest, FailuresLeaveNoTemporaryFile) {
  TempDir dir;
  ASSERT_FALSE(MkdirAll(dir / "occupied/child", 0700));

  Error err = WriteFileAtomic(dir / "missing/file", "x", 0600);
  EXPECT_EQ(err.Message(), "create " + (dir / "missing/file") + ": No such file or directory");
  EXPECT_TRUE(io::IsNotExist(err));

  err = WriteFileAtomic(dir / "occupied", "x", 0600);
  EXPECT_EQ(err.Message(), "rename " + (dir / "occupied") + ": Is a directory");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"occupied"});
}

TEST(AtomicWriteTest, WriteErrorKeepsOldContent) {
  TempDir dir;
  const std::string target = dir / "state.yaml";
  ASSERT_FALSE(WriteFileAtomic(target, "old", 0600));

  // A file size limit makes the write itself fail (EFBIG instead of a signal).
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* savedHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Error err = WriteFileAtomic(target, std::string(1000, 'n'), 0600);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, savedHandler);

  EXPECT_EQ(err.Message(), "write " + target + ": File too large");
  EXPECT_EQ(*ReadFile(target, io::kDocumentSizeLimit), "old");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"state.yaml"});
}

}  // namespace
}  // namespace tarvix::fs
