#include "cli/fs/lockfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "base/fs/save_pause.h"
#include "base/fs/testing_mount.h"
#include "base/fs/testing_tempdir.h"
#include "testing/process/unprivileged.h"

namespace tarvix::cli {
namespace {

using namespace std::chrono_literals;

TEST(FileLockTest, HeldLockFailsNamingItAndGoesWithItsHolder) {
  struct Case {
    const char* name;
    LockProtocol protocol;
    std::string held;  // the message after "kubeconfig '<path>' is locked by another writer: "
  };
  const Case cases[] = {
      {"created exclusively", LockProtocol::kCreateExclusive,
       "lock file '{}.lock' exists; remove it if no other program is changing the kubeconfig"},
      {"held by the kernel", LockProtocol::kKernelLock, "a running program holds '{}.lock'"},
  };
  for (const Case& c : cases) {
    fs::testing::TempDir dir;
    const std::string path = dir / "sub/config";
    {
      auto held = FileLock::Acquire(path, "kubeconfig", 0ms, 0700, c.protocol);
      ASSERT_TRUE(held.ok()) << c.name << ": " << held.error().Message();
      EXPECT_TRUE(std::filesystem::exists(path + ".lock")) << c.name;
      auto second = FileLock::Acquire(path, "kubeconfig", 100ms, 0700, c.protocol);
      ASSERT_FALSE(second.ok()) << c.name;
      std::string want = c.held;
      want.replace(want.find("{}"), 2, path);
      EXPECT_EQ(second.error().Message(), "kubeconfig '" + path + "' is locked by another writer: " + want)
          << c.name;
      FileLock moved = std::move(held).value();
      EXPECT_TRUE(std::filesystem::exists(path + ".lock")) << c.name << ": a move keeps the lock";
      EXPECT_FALSE(FileLock::Acquire(path, "kubeconfig", 0ms, 0700, c.protocol).ok()) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".lock")) << c.name;
    EXPECT_TRUE(FileLock::Acquire(path, "kubeconfig", 0ms, 0700, c.protocol).ok()) << c.name;
  }
}

// The process ends by a signal while it holds the lock.
[[noreturn]] void holdAndSignal(const std::string& path, int sig, LockProtocol protocol) {
  ::signal(sig, SIG_DFL);
  struct rlimit none {};
  ::getrlimit(RLIMIT_CORE, &none);
  none.rlim_cur = 0;
  ::setrlimit(RLIMIT_CORE, &none);
  auto lock = FileLock::Acquire(path, "profiles file", 0ms, 0700, protocol);
  if (!lock.ok()) ::_exit(3);
  ::raise(sig);
  ::_exit(4);
}

TEST(FileLockDeathTest, SignalThatEndsTheProcessRemovesTheLock) {
  fs::testing::TempDir dir;
  for (const LockProtocol protocol : {LockProtocol::kCreateExclusive, LockProtocol::kKernelLock}) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) {
      const std::string name = std::to_string(sig) + "-" + std::to_string(static_cast<int>(protocol));
      const std::string at = std::string(strsignal(sig)) + ", protocol " + std::to_string(static_cast<int>(protocol));
      const std::string path = dir / ("config-" + name);
      EXPECT_EXIT(holdAndSignal(path, sig, protocol), ::testing::KilledBySignal(sig), "") << at;
      EXPECT_FALSE(std::filesystem::exists(path + ".lock")) << at;
      // The folders the lock made for itself go with it.
      const std::string made = dir / ("made-" + name);
      EXPECT_EXIT(holdAndSignal(made + "/sub/config", sig, protocol), ::testing::KilledBySignal(sig), "") << at;
      EXPECT_FALSE(std::filesystem::exists(made)) << at;
    }
  }
}

// A holder killed outright, which no handler sees, leaves its lock file
// and what its save had made: the kernel's lock is taken at once by the
// next writer, which removes the temporary files of the file's saves that
// stand beside it, and nothing else; kubectl's protocol keeps the next
// writer out, naming the lock file.
TEST(FileLockTest, ALockWhoseHolderWasKilledIsTakenAtOnce) {
  fs::testing::TempDir dir;
  const std::string path = dir / "config.yaml";
  const std::vector<std::string> left = {".config.yaml.123.tmp", ".config.yaml.4294967295.tmp"};
  const std::vector<std::string> others = {".config.yaml.123.kept", ".config.yaml.12a.tmp", ".other.yaml.1.tmp",
                                           "config.yaml.1.tmp"};
  for (const LockProtocol protocol : {LockProtocol::kKernelLock, LockProtocol::kCreateExclusive}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      auto lock = FileLock::Acquire(path, "profiles file", 0ms, 0700, protocol);
      if (!lock.ok()) ::_exit(3);
      for (const auto& name : left) std::ofstream(dir / name) << "half";
      ::raise(SIGKILL);
      ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    for (const auto& name : others) std::ofstream(dir / name) << "another's";
    ASSERT_TRUE(std::filesystem::exists(path + ".lock"));
    auto next = FileLock::Acquire(path, "profiles file", 0ms, 0700, protocol);
    if (protocol == LockProtocol::kCreateExclusive) {
      ASSERT_FALSE(next.ok());
      EXPECT_NE(next.error().Message().find("lock file '" + path + ".lock' exists"), std::string::npos);
      EXPECT_TRUE(std::filesystem::exists(dir / left[0])) << "nothing is removed without the lock";
      continue;
    }
    ASSERT_TRUE(next.ok()) << next.error().Message();
    for (const auto& name : left) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    for (const auto& name : others) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    { FileLock gone = std::move(next).value(); }
    EXPECT_FALSE(std::filesystem::exists(path + ".lock"));
  }
}

// A writer that opened the lock file just before its holder removed it and
// gave the lock back locks a file that has gone: it must take the lock on
// the file at the path, which a third writer may have made and locked
// meanwhile. Each step of the lock stretched to 100 ms: the second writer
// opens the file halfway through the holder's last step, the third after
// it, so that the first has removed the file by the time the second locks
// it.
TEST(FileLockTest, AWriterThatLockedTheFileThatWentTakesTheNext) {
  fs::testing::TempDir dir;
  const std::string path = dir / "config.yaml";
  auto first = FileLock::Acquire(path, "profiles file", 0ms, 0700, LockProtocol::kKernelLock);
  ASSERT_TRUE(first.ok()) << first.error().Message();
  auto holder = std::make_unique<FileLock>(std::move(first).value());
  fs::testing::SetSavePause(100ms);
  std::atomic<int> inside{0}, most{0};
  const auto writer = [&](std::chrono::milliseconds after) {
    return std::thread([&, after] {
      std::this_thread::sleep_for(after);
      auto lock = FileLock::Acquire(path, "profiles file", 5s, 0700, LockProtocol::kKernelLock);
      if (!lock.ok()) return;
      const int now = ++inside;
      for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      std::this_thread::sleep_for(300ms);
      --inside;
    });
  };
  std::thread release([&holder] { holder.reset(); });
  std::thread second = writer(50ms), third = writer(120ms);
  release.join();
  second.join();
  third.join();
  fs::testing::SetSavePause(0ms);
  EXPECT_EQ(most.load(), 1) << "two writers held the lock at once";
  EXPECT_FALSE(std::filesystem::exists(path + ".lock"));
}

// Something else than a regular file at the lock's path is never waited
// on: the kernel's lock refuses it at once, naming it as a folder that
// takes no lock file does; kubectl's protocol reads it as a lock taken.
TEST(FileLockTest, SomethingElseThanAFileAtTheLocksPath) {
  struct Case {
    const char* name;
    LockProtocol protocol;
    bool fifo;  // else a folder
    std::string want;
  };
  const Case cases[] = {
      {"a FIFO, the kernel's lock", LockProtocol::kKernelLock, true,
       "cannot lock the profiles file '{p}': the folder '{d}' takes no lock file (lock {p}.lock: not a regular "
       "file)"},
      {"a folder, the kernel's lock", LockProtocol::kKernelLock, false,
       "cannot lock the profiles file '{p}': the folder '{d}' takes no lock file (lock {p}.lock: Is a directory)"},
      {"a FIFO, created exclusively", LockProtocol::kCreateExclusive, true,
       "profiles file '{p}' is locked by another writer: lock file '{p}.lock' exists; remove it if no other program "
       "is changing the profiles file"},
  };
  for (const Case& c : cases) {
    fs::testing::TempDir dir;
    const std::string path = dir / "config.yaml";
    std::ofstream(path) << "profiles: {}\n";
    if (c.fifo) {
      ASSERT_EQ(::mkfifo((path + ".lock").c_str(), 0600), 0) << c.name;
    } else {
      std::filesystem::create_directory(path + ".lock");
    }
    // Past a wait this long, the test's own time-out ends it.
    const auto wait = c.protocol == LockProtocol::kKernelLock ? std::chrono::milliseconds(24h) : 0ms;
    auto lock = FileLock::Acquire(path, "profiles file", wait, 0700, c.protocol);
    ASSERT_FALSE(lock.ok()) << c.name;
    std::string want = c.want;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"{p}", path}, {"{d}", dir.path()}}) {
      for (size_t at; (at = want.find(from)) != std::string::npos;) want.replace(at, from.size(), to);
    }
    EXPECT_EQ(lock.error().Message(), want) << c.name;
    EXPECT_EQ(std::filesystem::status(path + ".lock").type(),
              c.fifo ? std::filesystem::file_type::fifo : std::filesystem::file_type::directory)
        << c.name << ": left as it was";
  }
}

// A disk without room for the lock file, or a quota reached, says so: the
// folder itself would take one. A disk without an inode to spare (a
// tmpfs), for either protocol and for a folder still to be made, and a
// btrfs quota that the data has reached. Needs root's right to mount;
// skipped without it.
TEST(FileLockTest, NoRoomForTheLockFile) {
  fs::testing::TempDir dir;
  const fs::testing::TmpfsMount tmpfs(dir / "full", "size=1m,nr_inodes=8");
  if (!tmpfs.Why().empty()) GTEST_SKIP() << tmpfs.Why();
  const std::string& full = tmpfs.Path();
  for (int i = 0;; ++i) {
    const std::string name = full + "/inode" + std::to_string(i);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) break;
    ::close(fd);
  }
  struct Case {
    const char* name;
    std::string path;
    LockProtocol protocol;
    std::string want;  // after "cannot lock the profiles file '<path>': "
  };
  const std::string file = full + "/config.yaml";
  std::vector<Case> cases = {
      {"no inode for the kernel's lock", file, LockProtocol::kKernelLock,
       "the disk is full (lock " + file + ".lock: No space left on device)"},
      {"no inode for a lock file made exclusively", file, LockProtocol::kCreateExclusive,
       "the disk is full (lock " + file + ".lock: No space left on device)"},
      {"no inode for the folder", full + "/sub/config.yaml", LockProtocol::kKernelLock,
       "the disk is full (mkdir " + full + "/sub: No space left on device)"},
  };
  // A quota of its own: a btrfs subvolume, filled up to its limit.
  const fs::testing::LoopMount image({"/usr/sbin/mkfs.btrfs", "/sbin/mkfs.btrfs"}, {"-q", "-f"}, off_t{114} << 20);
  const std::string btrfs = fs::testing::FirstProgram({"/usr/bin/btrfs", "/bin/btrfs"});
  const std::string sub = image.Path() + "/sub";
  if (image.Why().empty() && !btrfs.empty() && fs::testing::RunTool(btrfs, {"quota", "enable", image.Path()}).empty()) {
    ASSERT_EQ(fs::testing::RunTool(btrfs, {"subvolume", "create", sub}), "");
    ASSERT_EQ(fs::testing::RunTool(btrfs, {"qgroup", "limit", "600K", sub}), "");
    const int fd = ::open((sub + "/data").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'd');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::fsync(fd);
    ::close(fd);
    cases.push_back({"a quota reached", sub + "/config.yaml", LockProtocol::kKernelLock,
                     "the disk quota is reached (lock " + sub + "/config.yaml.lock: Disk quota exceeded)"});
  }
  for (const Case& c : cases) {
    auto lock = FileLock::Acquire(c.path, "profiles file", 0ms, 0700, c.protocol);
    ASSERT_FALSE(lock.ok()) << c.name;
    EXPECT_EQ(lock.error().Message(), "cannot lock the profiles file '" + c.path + "': " + c.want) << c.name;
    EXPECT_FALSE(std::filesystem::exists(c.path + ".lock")) << c.name;
  }
}

// A writer whose folder takes no lock file locks the file itself, and every
// writer that takes the lock file locks the file too: writers of the two
// kinds exclude each other, whichever holds the lock. Needs root and a
// user without root's rights, who may not write the folder.
TEST(FileLockTest, WritersWithAndWithoutALockFileExcludeEachOther) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root beside a user without its rights";
  const tarvix::testing::TestUser user = tarvix::testing::UnprivilegedUser();
  fs::testing::TempDir dir, signs;
  const std::string path = dir / "config.yaml";
  std::ofstream(path) << "profiles: {}\n";
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  if (const std::string why = tarvix::testing::GiveTo(user, path); !why.empty()) GTEST_SKIP() << why;
  if (const std::string why = tarvix::testing::GiveTo(user, signs.path()); !why.empty()) GTEST_SKIP() << why;
  const std::string heldByUser = "profiles file '" + path + "' is locked by another writer: a running program holds '" +
                                 path + "'";
  // The user's writer, in a child: its lock's outcome, or with hold, holds
  // the lock until it is told to let go.
  const auto asUser = [&](bool hold) {
    return tarvix::testing::RunInChildAs(user, [&, hold] {
      auto lock = FileLock::Acquire(path, "profiles file", 200ms, 0700, LockProtocol::kKernelLock);
      if (!lock.ok()) return lock.error().Message();
      const std::string taken = "taken " + lock->LockPath();
      if (!hold) return taken;
      std::ofstream(signs / "held").close();
      for (int i = 0; i < 500 && !std::filesystem::exists(signs / "release"); ++i) std::this_thread::sleep_for(10ms);
      return taken;
    });
  };
  EXPECT_EQ(asUser(false), "taken ") << "the file's own lock alone";
  {
    SCOPED_TRACE("the lock file's writer holds the lock");
    auto held = FileLock::Acquire(path, "profiles file", 0ms, 0700, LockProtocol::kKernelLock);
    ASSERT_TRUE(held.ok()) << held.error().Message();
    EXPECT_EQ(asUser(false), heldByUser);
  }
  {
    SCOPED_TRACE("the user's writer holds the file's own lock");
    std::optional<std::string> child;
    std::thread holder([&] { child = asUser(true); });
    for (int i = 0; i < 500 && !std::filesystem::exists(signs / "held"); ++i) std::this_thread::sleep_for(10ms);
    auto blocked = FileLock::Acquire(path, "profiles file", 200ms, 0700, LockProtocol::kKernelLock);
    std::ofstream(signs / "release").close();
    holder.join();
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error().Message(), heldByUser);
    EXPECT_FALSE(std::filesystem::exists(path + ".lock")) << "the lock file goes with the writer that failed";
    EXPECT_EQ(child, "taken ");
  }
  auto after = FileLock::Acquire(path, "profiles file", 0ms, 0700, LockProtocol::kKernelLock);
  EXPECT_TRUE(after.ok()) << after.error().Message();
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
  for (const LockProtocol protocol : {LockProtocol::kCreateExclusive, LockProtocol::kKernelLock}) {
    fs::testing::TempDir dir;
    const std::string path = dir / "new/config";
    auto held = FileLock::Acquire(path, "kubeconfig", 0ms, 0700, protocol);
    ASSERT_TRUE(held.ok()) << held.error().Message();
    auto first = std::make_unique<FileLock>(std::move(held).value());
    std::thread release([&first] {
      std::this_thread::sleep_for(200ms);
      first.reset();
    });
    auto second = FileLock::Acquire(path, "kubeconfig", 5s, 0700, protocol);
    release.join();
    ASSERT_TRUE(second.ok()) << second.error().Message();
    EXPECT_TRUE(std::filesystem::exists(path + ".lock"));
    { FileLock gone = std::move(second).value(); }
    EXPECT_FALSE(std::filesystem::exists(dir / "new")) << "made by the second writer, and gone with its lock";
  }
}

}  // namespace
}  // namespace tarvix::cli
