#include "base/signals/ending.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/fs/testing_tempdir.h"

namespace tarvix::signals {
namespace {

namespace sfs = std::filesystem;

constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP};

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A registration not yet armed leaves the file alone: it may be another
// process's.
void signalWithRegistration(const std::string& path, bool arm, int sig) {
  auto file = RemoveOnSignalOnceArmed(path);
  if (arm) file->Arm();
  ::raise(sig);
  for (;;) ::pause();
}

TEST(EndingSignalsDeathTest, OnlyAnArmedRegistrationRemovesItsFile) {
  fs::testing::TempDir dir;
  for (int sig : kEnding) {
    for (bool arm : {false, true}) {
      const std::string path = dir / ("armed-" + std::to_string(sig) + "-" + std::to_string(arm));
      std::ofstream(path) << "x";
      EXPECT_EXIT(signalWithRegistration(path, arm, sig), ::testing::KilledBySignal(sig), "") << strsignal(sig);
      EXPECT_EQ(exists(path), !arm) << strsignal(sig) << (arm ? ", armed" : ", not armed");
    }
  }
}

// A signal that comes between the exclusive create of a file and the Arm of
// its registration waits for the Arm, and then removes the file; one that
// comes while the file turns out to be another's leaves it.
void signalWhileCreating(const std::string& path, int sig) {
  auto file = RemoveOnSignalOnceArmed(path);
  {
    Held held;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ::raise(sig);
    if (fd >= 0) file->Arm();
  }
  std::exit(9);  // not reached: the held signal ends the process
}

TEST(EndingSignalsDeathTest, SignalBetweenCreateAndArmWaitsForTheArm) {
  fs::testing::TempDir dir;
  for (int sig : kEnding) {
    for (bool existing : {false, true}) {
      const std::string path = dir / ("held-" + std::to_string(sig) + "-" + std::to_string(existing));
      if (existing) std::ofstream(path) << "another's";
      EXPECT_EXIT(signalWhileCreating(path, sig), ::testing::KilledBySignal(sig), "") << strsignal(sig);
      EXPECT_EQ(exists(path), existing) << strsignal(sig) << (existing ? ": another's file" : ": our file");
    }
  }
}

// Folders made for a save go with it, the deepest first, after its files;
// a folder something else was put in stays, and so do those above it.
void signalWithFolders(const std::string& deepest, int levels, const std::vector<std::string>& files) {
  auto folders = RemoveFoldersOnSignal(deepest, levels);
  std::vector<std::unique_ptr<Registration>> registered;
  for (const auto& f : files) registered.push_back(RemoveOnSignal(f));
  ::raise(SIGHUP);
  for (;;) ::pause();
}

TEST(EndingSignalsDeathTest, FoldersGoAfterTheirFilesWhileEmpty) {
  struct Case {
    const char* name;
    int levels;
    bool registeredFile;  // a file of the save in the deepest folder
    bool otherFile;       // a file nobody registered in the deepest folder
    std::vector<std::string> left;  // below the scratch folder
  };
  const Case cases[] = {
      {"one empty folder", 1, false, false, {"a", "a/b"}},
      {"the whole chain", 3, false, false, {}},
      {"the chain, its file first", 3, true, false, {}},
      {"another's file keeps the chain", 3, true, true, {"a", "a/b", "a/b/c", "a/b/c/other"}},
  };
  for (const Case& c : cases) {
    fs::testing::TempDir dir;
    const std::string deepest = dir / "a/b/c";
    sfs::create_directories(deepest);
    std::vector<std::string> files;
    if (c.registeredFile) {
      files.push_back(deepest + "/config.lock");
      std::ofstream(files.back()) << "";
    }
    if (c.otherFile) std::ofstream(deepest + "/other") << "";
    EXPECT_EXIT(signalWithFolders(deepest, c.levels, files), ::testing::KilledBySignal(SIGHUP), "") << c.name;
    std::vector<std::string> left;
    for (auto it = sfs::recursive_directory_iterator(dir.path()); it != sfs::recursive_directory_iterator(); ++it) {
      left.push_back(sfs::relative(it->path(), dir.path()).string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left) << c.name;
  }
}

// A signal the process ignored stays ignored: nothing is removed and the
// process goes on. One whose registration has gone leaves its file.
void ignoredOrUnregistered(const std::string& path, bool ignored) {
  if (ignored) ::signal(SIGHUP, SIG_IGN);
  {
    auto file = RemoveOnSignal(path);
    if (ignored) {
      ::raise(SIGHUP);
      std::exit(7);
    }
  }
  ::raise(SIGHUP);
  std::exit(8);
}

TEST(EndingSignalsDeathTest, IgnoredSignalOrGoneRegistration) {
  fs::testing::TempDir dir;
  const std::string path = dir / "kept";
  std::ofstream(path) << "x";
  EXPECT_EXIT(ignoredOrUnregistered(path, true), ::testing::ExitedWithCode(7), "");
  EXPECT_TRUE(exists(path)) << "ignored";
  EXPECT_EXIT(ignoredOrUnregistered(path, false), ::testing::KilledBySignal(SIGHUP), "");
  EXPECT_TRUE(exists(path)) << "unregistered";
}

// Where the other thread is when the process ends.
enum class SaveAt { kBeforeTheRename, kInTheRename, kInANestedStep };

// A process that ends while another thread saves: a step it holds (the
// rename) is finished first, a step nested in it too (a failed rename's
// clean-up holds the signals again); a temporary file it has yet to rename
// is removed, and the rename it would begin next never happens.
void endWhileAThreadSaves(const std::string& tmp, const std::string& target, SaveAt at) {
  // A wait that never ends fails the test instead of stalling it.
  ::alarm(10);
  std::ofstream(tmp) << "new";
  std::atomic<bool> ready{false};
  std::thread([&] {
    auto file = RemoveOnSignal(tmp);
    if (at == SaveAt::kBeforeTheRename) {
      ready.store(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Held held;
    ready.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::rename(tmp.c_str(), target.c_str());
    if (at == SaveAt::kInANestedStep) {
      Held nested;
      file.reset();
    }
    file.reset();
  }).detach();
  while (!ready.load()) std::this_thread::yield();
  EndProcess(3);
}

TEST(EndingSignalsDeathTest, EndingTheProcessFinishesOrUndoesAThreadsSave) {
  struct Case {
    const char* name;
    SaveAt at;
    bool renamed;
  };
  const Case cases[] = {
      {"before the rename", SaveAt::kBeforeTheRename, false},
      {"in the rename", SaveAt::kInTheRename, true},
      {"in a step nested in the rename", SaveAt::kInANestedStep, true},
  };
  for (const Case& c : cases) {
    fs::testing::TempDir dir;
    const std::string tmp = dir / ".config.yaml.123.tmp", target = dir / "config.yaml";
    EXPECT_EXIT(endWhileAThreadSaves(tmp, target, c.at), ::testing::ExitedWithCode(3), "") << c.name;
    EXPECT_FALSE(exists(tmp)) << c.name;
    EXPECT_EQ(exists(target), c.renamed) << c.name;
  }
}

TEST(EndingSignalsTest, PreviousHandlingComesBackWithTheLastUser) {
  struct sigaction before[3];
  for (int i = 0; i < 3; ++i) ::sigaction(kEnding[i], nullptr, &before[i]);
  {
    Held held;
    auto file = RemoveOnSignal("/nonexistent/never-made");
    struct sigaction during {};
    ::sigaction(SIGHUP, nullptr, &during);
    EXPECT_NE(during.sa_handler, before[2].sa_handler);
  }
  for (int i = 0; i < 3; ++i) {
    struct sigaction after {};
    ::sigaction(kEnding[i], nullptr, &after);
    EXPECT_EQ(after.sa_handler, before[i].sa_handler) << strsignal(kEnding[i]);
  }
}

}  // namespace
}  // namespace tarvix::signals
