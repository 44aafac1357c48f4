#include "cli/fs/lockfile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "base/fs/testing_tempdir.h"

namespace tarvix::cli {
namespace {

using namespace std::chrono_literals;

TEST(FileLockTest, HeldLockFailsNamingItAndGoesWithItsHolder) {
  fs::testing::TempDir dir;
  const std::string path = dir / "sub/config";
  {
    auto held = FileLock::Acquire(path, "kubeconfig", 0ms, 0700);
    ASSERT_TRUE(held.ok()) << held.error().Message();
    EXPECT_TRUE(std::filesystem::exists(path + ".lock"));
    auto second = FileLock::Acquire(path, "kubeconfig", 100ms, 0700);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().Message(), "kubeconfig '" + path + "' is locked by another writer: lock file '" + path +
                                            ".lock' exists; remove it if no other program is changing the kubeconfig");
    FileLock moved = std::move(held).value();
    EXPECT_TRUE(std::filesystem::exists(path + ".lock")) << "a move keeps the lock";
  }
  EXPECT_FALSE(std::filesystem::exists(path + ".lock"));
  EXPECT_TRUE(FileLock::Acquire(path, "kubeconfig", 0ms, 0700).ok());
}

// The process ends by a signal while it holds the lock.
[[noreturn]] void holdAndSignal(const std::string& path, int sig) {
  auto lock = FileLock::Acquire(path, "profiles file", 0ms, 0700);
  if (!lock.ok()) ::_exit(3);
  ::raise(sig);
  ::_exit(4);
}

TEST(FileLockDeathTest, SignalThatEndsTheProcessRemovesTheLock) {
  fs::testing::TempDir dir;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    const std::string path = dir / ("config-" + std::to_string(sig));
    EXPECT_EXIT(holdAndSignal(path, sig), ::testing::KilledBySignal(sig), "") << strsignal(sig);
    EXPECT_FALSE(std::filesystem::exists(path + ".lock")) << strsignal(sig);
    // The folders the lock made for itself go with it.
    const std::string made = dir / ("made-" + std::to_string(sig));
    EXPECT_EXIT(holdAndSignal(made + "/sub/config", sig), ::testing::KilledBySignal(sig), "") << strsignal(sig);
    EXPECT_FALSE(std::filesystem::exists(made)) << strsignal(sig);
  }
}

// The folders that Acquire made for the lock leave with it unless the file
// was written in them; folders that were there stay.
TEST(FileLockTest, FoldersMadeForTheLockGoWhenNothingWasWritten) {
  struct Case {
    const char* name;
    const char* existing;  // made before, below the scratch folder; "" for none
    bool written;          // the file is written under the lock
    const char* left;      // what stands below the scratch folder afterwards
  };
  const Case cases[] = {
      {"two folders made, nothing written", "", false, ""},
      {"one made below one that was there", "a", false, "a"},
      {"the folder was there", "a/b", false, "a/b"},
      {"the file written", "", true, "a/b/config"},
  };
  for (const Case& c : cases) {
    fs::testing::TempDir dir;
    if (*c.existing != '\0') std::filesystem::create_directories(dir / c.existing);
    {
      auto lock = FileLock::Acquire(dir / "a/b/config", "kubeconfig", 0ms, 0700);
      ASSERT_TRUE(lock.ok()) << c.name << ": " << lock.error().Message();
      if (c.written) std::ofstream(dir / "a/b/config") << "written";
    }
    std::string left;
    for (auto it = std::filesystem::recursive_directory_iterator(dir.path());
         it != std::filesystem::recursive_directory_iterator(); ++it) {
      left = std::filesystem::relative(it->path(), dir.path()).string();
    }
    EXPECT_EQ(left, c.left) << c.name << ": the deepest that is left";
  }
}

// A writer that waits for the lock in a folder the holder made, and took
// away with its lock, makes the folder again and takes the lock there.
TEST(FileLockTest, AWriterWaitingWhileTheFolderGoesMakesItAgain) {
  fs::testing::TempDir dir;
  const std::string path = dir / "new/config";
  auto held = FileLock::Acquire(path, "kubeconfig", 0ms, 0700);
  ASSERT_TRUE(held.ok()) << held.error().Message();
  auto first = std::make_unique<FileLock>(std::move(held).value());
  std::thread release([&first] {
    std::this_thread::sleep_for(200ms);
    first.reset();
  });
  auto second = FileLock::Acquire(path, "kubeconfig", 5s, 0700);
  release.join();
  ASSERT_TRUE(second.ok()) << second.error().Message();
  EXPECT_TRUE(std::filesystem::exists(path + ".lock"));
  { FileLock gone = std::move(second).value(); }
  EXPECT_FALSE(std::filesystem::exists(dir / "new")) << "made by the second writer, and gone with its lock";
}

}  // namespace
}  // namespace tarvix::cli
