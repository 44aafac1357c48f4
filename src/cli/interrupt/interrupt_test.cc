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

#include "base/signals/ending.h"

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

// A signal no claim holds keeps its default effect: SIGTERM under a claim
// of SIGINT alone, SIGHUP under any claim, Ctrl+C without one. A registered
// file is removed before the process ends.
void signalWithFile(const std::string& path, int sig, bool claimInterrupt) {
  auto file = signals::RemoveOnSignal(path).value();
  std::unique_ptr<Claim> claim;
  if (claimInterrupt) claim = CancelOnInterrupt(Context::Background(), {.terminate = false}).second;
  ::raise(sig);
  for (;;) ::pause();
}

// A second signal under a claim ends the process, but not in the middle of
// a step that holds the signals: the file registered there is removed once
// the step is over.
void secondSignalWhileHeld(const std::string& path) {
  auto [ctx, claim] = CancelOnInterrupt(Context::Background());
  ::raise(SIGINT);
  (void)ctx.WaitDone(std::chrono::seconds(10));
  auto file = signals::RemoveOnSignal(path).value();
  {
    signals::Held held;
    ::raise(SIGINT);
    // Time for the watcher to act on it, as one that ended the process
    // at once would.
    std::this_thread::sleep_for(200ms);
    std::ofstream(path + ".step") << "done";
  }
  std::exit(7);  // not reached: the held signal ends the process
}

TEST(InterruptDeathTest, SignalThatEndsTheProcessRemovesRegisteredFiles) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  struct Case {
    int sig;
    bool claimInterrupt;
  };
  const Case cases[] = {{SIGTERM, true}, {SIGHUP, true}, {SIGINT, false}, {SIGHUP, false}};
  for (const Case& c : cases) {
    const std::string path = dir + "/interrupt-test-" + std::to_string(::getpid()) + "-" + std::to_string(c.sig);
    std::ofstream(path) << "x";
    EXPECT_EXIT(signalWithFile(path, c.sig, c.claimInterrupt), ::testing::KilledBySignal(c.sig), "")
        << strsignal(c.sig) << (c.claimInterrupt ? " under a claim" : "");
    EXPECT_NE(::access(path.c_str(), F_OK), 0) << path;
    ::unlink(path.c_str());
  }
}

TEST(InterruptDeathTest, SecondSignalWaitsForAHeldStep) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  const std::string path = dir + "/interrupt-second-" + std::to_string(::getpid());
  std::ofstream(path) << "x";
  EXPECT_EXIT(secondSignalWhileHeld(path), ::testing::KilledBySignal(SIGINT), "");
  EXPECT_NE(::access(path.c_str(), F_OK), 0) << "removed once the step was over";
  EXPECT_EQ(::access((path + ".step").c_str(), F_OK), 0) << "the step was finished";
  ::unlink(path.c_str());
  ::unlink((path + ".step").c_str());
}

}  // namespace
}  // namespace tarvix::interrupt
