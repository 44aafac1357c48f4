#include "base/signals/ending.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/fs/testing_tempdir.h"

namespace tarvix::signals {
namespace {

namespace sfs = std::filesystem;

// Ended by a user, a closed terminal, a supervisor and a timer; SIGQUIT
// dumps core too.
constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM};

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A death test's child gets sig as a terminal's shell leaves it, whatever
// started the tests (a shell's background job ignores SIGINT and SIGQUIT),
// and dumps no core in the test's folder.
void defaultHandling(int sig) {
  ::signal(sig, SIG_DFL);
  struct rlimit none {};
  ::getrlimit(RLIMIT_CORE, &none);
  none.rlim_cur = 0;
  ::setrlimit(RLIMIT_CORE, &none);
}

// A registration not yet armed leaves the file alone: it may be another
// process's.
void signalWithRegistration(const std::string& path, bool arm, int sig) {
  defaultHandling(sig);
  auto file = RemoveOnSignalOnceArmed(path).value();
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
  defaultHandling(sig);
  auto file = RemoveOnSignalOnceArmed(path).value();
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
  auto folders = RemoveFoldersOnSignal(deepest, levels).value();
  std::vector<std::unique_ptr<Registration>> registered;
  for (const auto& f : files) registered.push_back(RemoveOnSignal(f).value());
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
    auto file = RemoveOnSignal(path).value();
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
  // A wait that never ends fails the test instead of stalling it (SIGALRM
  // would wait for the held step as any ending signal does).
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(10));
    ::_exit(99);
  }).detach();
  std::ofstream(tmp) << "new";
  std::atomic<bool> ready{false};
  std::thread([&] {
    auto file = RemoveOnSignal(tmp).value();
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
  constexpr int kCount = std::size(kEnding);
  // As a terminal's shell leaves them, whatever started the tests.
  struct sigaction started[kCount], before[kCount];
  for (int i = 0; i < kCount; ++i) {
    ::sigaction(kEnding[i], nullptr, &started[i]);
    ::signal(kEnding[i], SIG_DFL);
    ::sigaction(kEnding[i], nullptr, &before[i]);
  }
  {
    Held held;
    auto file = RemoveOnSignal("/nonexistent/never-made").value();
    for (int i = 0; i < kCount; ++i) {
      struct sigaction during {};
      ::sigaction(kEnding[i], nullptr, &during);
      EXPECT_NE(during.sa_handler, before[i].sa_handler) << strsignal(kEnding[i]);
    }
  }
  for (int i = 0; i < kCount; ++i) {
    struct sigaction after {};
    ::sigaction(kEnding[i], nullptr, &after);
    EXPECT_EQ(after.sa_handler, before[i].sa_handler) << strsignal(kEnding[i]);
    ::sigaction(kEnding[i], &started[i], nullptr);
  }
}

// Every signal whose default ends the process, as sent from outside, ends
// it by that signal with the registered file removed. The faults a broken
// program raises on itself keep their default, and a signal ignored before
// the handler came in stays ignored, for the programs the process starts
// too.
[[noreturn]] void endedBy(const std::string& path, int sig) {
  defaultHandling(sig);
  auto file = RemoveOnSignal(path).value();
  ::kill(::getpid(), sig);
  for (;;) ::pause();
}

TEST(EndingSignalsDeathTest, EverySignalThatEndsTheProcessRemovesTheSavesFiles) {
  const int sent[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,   SIGUSR2,   SIGALRM,  SIGPIPE, SIGVTALRM,
                      SIGPROF,   SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR,    SIGSTKFLT, SIGRTMIN, SIGRTMIN + 3, SIGRTMAX};
  fs::testing::TempDir dir;
  for (int sig : sent) {
    const std::string path = dir / ("saved-" + std::to_string(sig));
    std::ofstream(path) << "x";
    EXPECT_EXIT(endedBy(path, sig), ::testing::KilledBySignal(sig), "") << sig << " " << strsignal(sig);
    EXPECT_FALSE(exists(path)) << sig << " " << strsignal(sig);
  }
}

TEST(EndingSignalsTest, FaultsAndIgnoredSignalsKeepTheirHandling) {
  struct sigaction savedPipe {};
  ::sigaction(SIGPIPE, nullptr, &savedPipe);
  ::signal(SIGPIPE, SIG_IGN);
  // What handles the faults before (the default, or a sanitizer's own
  // handler in an instrumented build) handles them while a file is held.
  const int faults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT};
  std::map<int, void (*)(int)> before;
  for (int sig : faults) {
    struct sigaction was {};
    ::sigaction(sig, nullptr, &was);
    before[sig] = was.sa_handler;
  }
  {
    auto file = RemoveOnSignal("/nonexistent/never-made").value();
    for (int sig : faults) {
      struct sigaction during {};
      ::sigaction(sig, nullptr, &during);
      EXPECT_EQ(during.sa_handler, before[sig]) << strsignal(sig);
    }
    struct sigaction pipe {};
    ::sigaction(SIGPIPE, nullptr, &pipe);
    EXPECT_EQ(pipe.sa_handler, SIG_IGN) << "SIGPIPE stays ignored";
  }
  ::sigaction(SIGPIPE, &savedPipe, nullptr);
}

// The handler holds a fixed number of paths: one more is refused, so that
// no file is made that a signal would leave; a place set free is taken
// again. A path longer than any the system opens is refused too.
TEST(EndingSignalsTest, MoreRegistrationsThanTheHandlerHoldsAreRefused) {
  std::vector<std::unique_ptr<Registration>> held;
  for (int i = 0; i < kMaxRegistrations; ++i) {
    auto r = RemoveOnSignal("/nonexistent/file-" + std::to_string(i));
    ASSERT_TRUE(r.ok()) << i << ": " << r.error().Message();
    held.push_back(std::move(r).value());
  }
  for (auto* const registering : {&RemoveOnSignal, &RemoveOnSignalOnceArmed}) {
    auto refused = registering("/nonexistent/one-more");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().Message(),
              "cannot remove /nonexistent/one-more on a signal: 32 paths are registered already");
  }
  auto folders = RemoveFoldersOnSignal("/nonexistent/folder", 2);
  EXPECT_FALSE(folders.ok());
  held.pop_back();
  EXPECT_TRUE(RemoveOnSignal("/nonexistent/one-more").ok()) << "a place set free";
  held.clear();
  auto tooLong = RemoveOnSignal("/" + std::string(PATH_MAX, 'x'));
  ASSERT_FALSE(tooLong.ok());
  EXPECT_NE(tooLong.error().Message().find(": the path is too long"), std::string::npos);
}

// What must be undone however the process ends (a terminal's state) is
// undone after the save's files are removed.
int undoFd = -1;
void undoForTest() { (void)!::write(undoFd, "undone", 6); }

[[noreturn]] void endedWithAnUndo(const std::string& path, const std::string& undoPath) {
  undoFd = ::open(undoPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  SetUndoOnEnding(undoForTest);
  auto file = RemoveOnSignal(path).value();
  ::raise(SIGTERM);
  for (;;) ::pause();
}

TEST(EndingSignalsDeathTest, TheUndoRunsAsASignalEndsTheProcess) {
  fs::testing::TempDir dir;
  const std::string path = dir / "saved", undone = dir / "undone";
  std::ofstream(path) << "x";
  EXPECT_EXIT(endedWithAnUndo(path, undone), ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_FALSE(exists(path));
  std::ifstream in(undone);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "undone");
}

}  // namespace
}  // namespace tarvix::signals
