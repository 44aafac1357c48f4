#include "cli/interrupt/interrupt.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>

#include <unistd.h>

#include <chrono>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <string>

namespace tarvix::interrupt {
namespace {

using namespace std::chrono_literals;

TEST(InterruptTest, SignalsCancelClaimedContextsUntilReleased) {
  struct sigaction before {};
  ::sigaction(SIGINT, nullptr, &before);
  {
    auto [a, claimA] = CancelOnInterrupt(Context::Background());
    auto [b, claimB] = CancelOnInterrupt(Context::Background());
    ASSERT_FALSE(a.Done());
    ::raise(SIGTERM);
    // The watcher cancels on its own thread; waiting is not what is tested.
    EXPECT_TRUE(a.WaitDone(10s));
    EXPECT_TRUE(b.WaitDone(10s));
    EXPECT_TRUE(errors::Is(a.Err(), ContextCanceledError()));
  }
  struct sigaction after {};
  ::sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler) << "the last release restores the handling";

  // A new claim after the release starts afresh: one signal cancels it.
  auto [c, claimC] = CancelOnInterrupt(Context::Background());
  ::raise(SIGINT);
  EXPECT_TRUE(c.WaitDone(10s));
}

// Claims once, is interrupted, then interrupted again.
void interruptTwice() {
  auto [ctx, claim] = CancelOnInterrupt(Context::Background());
  ::raise(SIGINT);
  (void)ctx.WaitDone(std::chrono::seconds(10));
  ::raise(SIGINT);
  for (;;) ::pause();
}

TEST(InterruptDeathTest, SecondSignalEndsTheProcess) {
  EXPECT_EXIT(interruptTwice(), ::testing::KilledBySignal(SIGINT), "");
}


// A claim that stops on its own keeps the process through later signals.
void interruptTwiceIgnoringLater() {
  {
    auto [ctx, claim] = CancelOnInterrupt(Context::Background(), {.terminate = false, .ignoreLater = true});
    ::raise(SIGINT);
    (void)ctx.WaitDone(std::chrono::seconds(10));
    ::raise(SIGINT);
    ::raise(SIGINT);
    // Gives the watcher time to act on the later signals while the claim
    // holds, as a watcher that ended the process would.
    std::this_thread::sleep_for(200ms);
  }
  std::exit(7);
}

TEST(InterruptDeathTest, ClaimThatIgnoresLaterSignalsKeepsTheProcess) {
  EXPECT_EXIT(interruptTwiceIgnoringLater(), ::testing::ExitedWithCode(7), "");
}

// A signal after the release of a claim that ignores later ones: once the
// claim was interrupted, the process is on its way out with its own status
// and a later SIGINT leaves it be, however late it comes; a signal the
// claim never held, or one after a claim nobody interrupted, ends it.
void signalAfterRelease(bool interrupted, int later) {
  {
    auto [ctx, claim] = CancelOnInterrupt(Context::Background(), {.terminate = false, .ignoreLater = true});
    if (interrupted) {
      ::raise(SIGINT);
      (void)ctx.WaitDone(std::chrono::seconds(10));
    }
  }
  ::raise(later);
  std::exit(7);
}

TEST(InterruptDeathTest, InterruptedClaimThatIgnoresLaterSignalsKeepsIgnoringThemAfterRelease) {
  struct Case {
    bool interrupted;
    int later;
    std::function<bool(int)> ended;
  };
  const Case cases[] = {
      {true, SIGINT, ::testing::ExitedWithCode(7)},
      {false, SIGINT, ::testing::KilledBySignal(SIGINT)},
      {true, SIGTERM, ::testing::KilledBySignal(SIGTERM)},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(signalAfterRelease(c.interrupted, c.later), c.ended, "")
        << (c.interrupted ? "interrupted, then " : "not interrupted, then ") << strsignal(c.later);
  }
}

// SIGTERM keeps its default effect under a claim of SIGINT alone, and a
// registered file is removed before the process ends.
void terminateWithFile(const std::string& path) {
  auto file = RemoveOnSignal(path);
  auto [ctx, claim] = CancelOnInterrupt(Context::Background(), {.terminate = false});
  ::raise(SIGTERM);
  for (;;) ::pause();
}

// Without any claim, Ctrl+C ends the process after removing the files.
void interruptWithFile(const std::string& path) {
  auto file = RemoveOnSignal(path);
  ::raise(SIGINT);
  for (;;) ::pause();
}

// A registration not yet armed leaves the file alone: it may be another
// process's.
void terminateWithRegistration(const std::string& path, bool arm) {
  auto file = RemoveOnSignalOnceArmed(path);
  if (arm) file->Arm();
  ::raise(SIGTERM);
  for (;;) ::pause();
}

TEST(InterruptDeathTest, OnlyAnArmedRegistrationRemovesItsFile) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  for (bool arm : {false, true}) {
    const std::string path = dir + "/interrupt-armed-" + std::to_string(::getpid()) + "-" + std::to_string(arm);
    std::ofstream(path) << "x";
    EXPECT_EXIT(terminateWithRegistration(path, arm), ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(::access(path.c_str(), F_OK) == 0, !arm) << (arm ? "armed" : "not armed");
    ::unlink(path.c_str());
  }
}

// A signal that comes between the exclusive create of a file and the Arm of
// its registration waits for the Arm, and then removes the file; one that
// comes while the file turns out to be another's leaves it.
void signalWhileCreating(const std::string& path, bool existing) {
  auto file = RemoveOnSignalOnceArmed(path);
  {
    EndingSignalsHeld held;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ::raise(SIGTERM);
    if (fd >= 0) file->Arm();
  }
  std::exit(existing ? 8 : 9);  // not reached: the held signal ends the process
}

TEST(InterruptDeathTest, SignalBetweenCreateAndArmWaitsForTheArm) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  for (bool existing : {false, true}) {
    const std::string path =
        dir + "/interrupt-held-" + std::to_string(::getpid()) + "-" + std::to_string(existing);
    ::unlink(path.c_str());
    if (existing) std::ofstream(path) << "another's";
    EXPECT_EXIT(signalWhileCreating(path, existing), ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(::access(path.c_str(), F_OK) == 0, existing) << (existing ? "another's file" : "our file");
    ::unlink(path.c_str());
  }
}

TEST(InterruptDeathTest, SignalThatEndsTheProcessRemovesRegisteredFiles) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  for (int sig : {SIGTERM, SIGINT}) {
    const std::string path = dir + "/interrupt-test-" + std::to_string(::getpid()) + "-" + std::to_string(sig);
    std::ofstream(path) << "x";
    if (sig == SIGTERM) {
      EXPECT_EXIT(terminateWithFile(path), ::testing::KilledBySignal(SIGTERM), "");
    } else {
      EXPECT_EXIT(interruptWithFile(path), ::testing::KilledBySignal(SIGINT), "");
    }
    EXPECT_NE(::access(path.c_str(), F_OK), 0) << path;
    ::unlink(path.c_str());
  }
}

}  // namespace
}  // namespace tarvix::interrupt
