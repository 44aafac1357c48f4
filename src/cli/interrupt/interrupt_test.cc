#include "cli/interrupt/interrupt.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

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

}  // namespace
}  // namespace tarvix::interrupt
