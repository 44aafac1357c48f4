#include "base/context/context.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/context/context_hooks.h"
#include "base/context/on_cancel.h"

namespace tarvix {
namespace {

const ContextKey<std::string> kName;
const ContextKey<int> kNumber;

TEST(ContextTest, ValuesAreScopedToDerivedContexts) {
  Context root = Context::Background();
  Context a = root.WithValue(kName, std::string("a"));
  Context b = a.WithValue(kName, std::string("b")).WithValue(kNumber, 7);
  EXPECT_EQ(root.Value(kName), nullptr);
  EXPECT_EQ(*a.Value(kName), "a");
  EXPECT_EQ(*b.Value(kName), "b");
  EXPECT_EQ(*b.Value(kNumber), 7);
  EXPECT_EQ(a.Value(kNumber), nullptr);
}

TEST(ContextTest, CancellationPropagatesToChildrenOnly) {
  auto [parent, cancelParent] = Context::Background().WithCancel();
  auto [child, cancelChild] = parent.WithValue(kNumber, 1).WithCancel();
  int calls = 0;
  child.AfterCancel([&] { ++calls; });
  cancelChild();
  EXPECT_TRUE(child.Done());
  EXPECT_FALSE(parent.Done());
  EXPECT_EQ(calls, 1);
  cancelChild();
  EXPECT_EQ(calls, 1);

  auto [child2, cancel2] = parent.WithCancel();
  cancelParent();
  EXPECT_TRUE(child2.Done());
  EXPECT_EQ(child2.Err().Message(), "context canceled");
  EXPECT_EQ(child2.Value(kNumber), nullptr);
}

TEST(ContextTest, DeadlineTakesTheEarlierOfParentAndChild) {
  auto [p, cp] = Context::Background().WithTimeout(std::chrono::milliseconds(20));
  auto [c, cc] = p.WithTimeout(std::chrono::hours(1));
  ASSERT_TRUE(c.Deadline().has_value());
  EXPECT_EQ(*c.Deadline(), *p.Deadline());
  EXPECT_TRUE(c.WaitDone(std::chrono::seconds(5)));
  EXPECT_TRUE(Is(c.Err(), ContextDeadlineExceededError()));
}

TEST(ContextTest, TimeoutsBeyondTheClockMeanNoDeadline) {
  // A timeout the clock cannot add to now must not wrap into the past.
  const Clock::duration huge[] = {Clock::duration::max(), std::chrono::hours(2562047),
                                  Clock::duration::max() - std::chrono::seconds(1)};
  for (Clock::duration d : huge) {
    auto [c, cancel] = Context::Background().WithTimeout(d);
    EXPECT_FALSE(c.Done()) << d.count();
    EXPECT_FALSE(c.WaitDone(std::chrono::milliseconds(1))) << d.count();
    if (c.Deadline()) EXPECT_GT(*c.Deadline(), Clock::now() + std::chrono::hours(24 * 365)) << d.count();
  }
  EXPECT_EQ(TimeAfter(Clock::duration::max()), Clock::time_point::max());
  // Now plus the most negative timeout fits the clock (now is positive): a
  // time long past, not a wrapped one.
  EXPECT_LT(TimeAfter(Clock::duration::min()), Clock::now() - std::chrono::hours(24 * 365 * 100));
  auto [past, cancel] = Context::Background().WithTimeout(Clock::duration::min());
  EXPECT_TRUE(Is(past.Err(), ContextDeadlineExceededError())) << "a negative timeout has passed already";
}

TEST(ContextTest, WithoutCancelKeepsValuesOnly) {
  auto [c, cancel] = Context::Background().WithValue(kNumber, 3).WithTimeout(std::chrono::hours(1));
  Context detached = c.WithoutCancel();
  cancel();
  EXPECT_TRUE(c.Done());
  EXPECT_FALSE(detached.Done());
  EXPECT_FALSE(detached.Deadline().has_value());
  EXPECT_EQ(*detached.Value(kNumber), 3);
  auto [child, cancelChild] = detached.WithCancel();
  EXPECT_FALSE(child.Done());
  cancelChild();
}

TEST(ContextTest, CancelledChildrenLeaveTheParentUsable) {
  auto [parent, cancelParent] = Context::Background().WithCancel();
  for (int i = 0; i < 1000; ++i) {
    auto [child, cancelChild] = parent.WithCancel();
    cancelChild();
    EXPECT_TRUE(child.Done());
  }
  auto [last, cancelLast] = parent.WithCancel();
  cancelParent();
  EXPECT_TRUE(last.Done());
}

TEST(ContextTest, WaitDoneWakesOnCancel) {
  auto [c, cancel] = Context::Background().WithCancel();
  std::thread t([cancel = cancel] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); cancel(); });
  EXPECT_TRUE(c.WaitDone(std::chrono::seconds(10)));
  t.join();
}

// Where an interrupt and a teardown meet: the callback runs on the
// cancelling thread while another thread lets go of it.
struct Meeting {
  std::mutex mu;
  std::condition_variable cv;
  bool started = false;       // the callback runs
  bool deregistering = false; // the teardown waits for it
  bool returned = false;      // the teardown has returned
};
Meeting* meeting = nullptr;

class DeregisterHook {
 public:
  explicit DeregisterHook(Meeting& m) {
    meeting = &m;
    context_internal::deregisterWaitsHook = [] {
      std::lock_guard<std::mutex> lock(meeting->mu);
      meeting->deregistering = true;
      meeting->cv.notify_all();
    };
  }
  ~DeregisterHook() {
    context_internal::deregisterWaitsHook = nullptr;
    meeting = nullptr;
  }
};

TEST(ContextTest, LettingGoWaitsForACallbackRunningElsewhere) {
  // The callback holds on until the teardown has either returned (the
  // fault: what it uses may be gone) or is seen waiting for it.
  Meeting m;
  DeregisterHook hook(m);
  auto [ctx, cancel] = Context::Background().WithCancel();
  bool ranPastTeardown = false;
  auto guard = std::make_unique<OnCancel>(ctx, [&] {
    std::unique_lock<std::mutex> lock(m.mu);
    m.started = true;
    m.cv.notify_all();
    m.cv.wait(lock, [&] { return m.deregistering || m.returned; });
    ranPastTeardown = m.returned;
  });
  std::thread interrupt([cancel = cancel] { cancel(); });
  {
    std::unique_lock<std::mutex> lock(m.mu);
    m.cv.wait(lock, [&] { return m.started; });
  }
  std::thread teardown([&] {
    guard.reset();
    std::lock_guard<std::mutex> lock(m.mu);
    m.returned = true;
    m.cv.notify_all();
  });
  teardown.join();
  interrupt.join();
  EXPECT_FALSE(ranPastTeardown);
}

TEST(ContextTest, LettingGoFromTheCancellingThreadDoesNotWait) {
  // A callback letting go of itself, or of one after it, on the thread that
  // runs them: waiting there would never end. One let go of does not run.
  auto [ctx, cancel] = Context::Background().WithCancel();
  int selfRuns = 0, laterRuns = 0;
  std::function<void()> unregisterSelf, unregisterLater;
  unregisterSelf = ctx.AfterCancel([&] {
    ++selfRuns;
    unregisterSelf();
    unregisterLater();
  });
  unregisterLater = ctx.AfterCancel([&] { ++laterRuns; });
  std::thread interrupt([cancel = cancel] { cancel(); });
  interrupt.join();
  EXPECT_EQ(selfRuns, 1);
  EXPECT_EQ(laterRuns, 0);
  unregisterSelf();  // after the run: nothing to wait for
  unregisterLater();
}

TEST(ContextTest, OnCancelOwnedByAChildScopeEndsWithinTheCancellation) {
  // The parent's cancellation cancels the child on the same thread, whose
  // callback tears down a guard registered on the parent.
  auto [parent, cancelParent] = Context::Background().WithCancel();
  auto [child, cancelChild] = parent.WithCancel();
  int runs = 0;
  auto onParent = std::make_unique<OnCancel>(parent, [&] { ++runs; });
  OnCancel onChild(child, [&] { onParent.reset(); });
  std::thread interrupt([cancel = cancelParent] { cancel(); });
  interrupt.join();
  EXPECT_TRUE(child.Done());
  EXPECT_EQ(onParent, nullptr);
  EXPECT_EQ(runs, 0);  // let go of before its turn came
}

TEST(ContextTest, ParentAndChildCancelledTogetherBothFinish) {
  // The child's detach from the parent waits for the parent's callback,
  // which cancels the child: both orders must finish.
  for (int i = 0; i < 200; ++i) {
    auto [parent, cancelParent] = Context::Background().WithCancel();
    auto [child, cancelChild] = parent.WithCancel();
    int runs = 0;
    child.AfterCancel([&] { ++runs; });
    std::thread other([cancel = cancelParent] { cancel(); });
    cancelChild();
    other.join();
    EXPECT_EQ(runs, 1);
  }
}

}  // namespace
}  // namespace tarvix
