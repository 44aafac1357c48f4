#include "cli/fs/lockfile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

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
  }
}

}  // namespace
}  // namespace tarvix::cli
