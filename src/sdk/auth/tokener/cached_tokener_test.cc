/*
 * Drives the caching provider and the one-at-a-time wrapper with real threads and a scripted
 * FakeTokener below them. Where the order of threads matters, a Gate holds the source call open
 * and the join hook reports that a second caller has attached, so the overlap is forced, not left
 * to timing. Results of the background loop are polled with eventually. Hooks, clock and retry
 * settings are set before the first call that uses them, because their setters take no lock.
 */
#include "sdk/logging/recording_handler_test.h"
#include "sdk/auth/tokener/cached_tokener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

#include "sdk/auth/tokener/testing.h"

namespace tarvix::auth {
namespace {

using testing::FakeTokener;
using testing::RecordingMetrics;
using testing::Token;
using std::chrono::seconds;

// Holds every source call until Release.
class Gate {
 public:
  // The count goes up before the block and never comes down, and the gate never closes again, so
  // calls after Release pass straight through.
  void Wait() {
    std::unique_lock lock(mu_);
    ++waiting_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return open_; });
  }
  void AwaitWaiter() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return waiting_ > 0; });
  }
  void Release() {
    std::lock_guard lock(mu_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int waiting_ = 0;
  bool open_ = false;
};

template <class Pred>
bool eventually(Pred pred) {
  // Up to 2000 sleeps of 5 ms, so about 10 s before giving up, plus the time pred takes. pred runs
  // once more for the return value, so it has to bear repeated calls.
  for (int i = 0; i < 2000 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return pred();
}

TEST(CachedServiceTokener, ConcurrentCallersShareOneAcquisition) {
  auto gate = std::make_shared<Gate>();
  auto fake = std::make_shared<FakeTokener>(std::vector<Result<BearerToken>>{Token("one")});
  fake->onCall = [gate](const Context&) { gate->Wait(); };
  auto metrics = std::make_shared<RecordingMetrics>();
  auto cached = NewCachedTokener(fake, {WithMetrics(metrics)});
  // The second caller must have joined the flight before the source
  // answers; later it would find the token cached.
  std::promise<void> joined;
  cached->setOnJoinFlight([&joined] { joined.set_value(); });
  Result<BearerToken> a = errors::New("unset"), b = errors::New("unset");
  std::thread ta([&] { a = cached->BearerToken(Context::Background()); });
  gate->AwaitWaiter();
  std::thread tb([&] { b = cached->BearerToken(Context::Background()); });
  joined.get_future().wait();
  gate->Release();
  ta.join();
  tb.join();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->Token, "one");
  EXPECT_EQ(b->Token, "one");
  EXPECT_EQ(fake->calls.load(), 1);
  // One exchange but two misses: each caller reports its own lookup. The list is compared whole,
  // so an extra hook from this provider would fail the test too.
  EXPECT_EQ(metrics->Lines(), (std::vector<std::string>{"CacheMiss custom success", "CacheMiss custom success"}));
}

TEST(CachedServiceTokener, ACallerThatGivesUpLeavesTheFlightRunning) {
  auto gate = std::make_shared<Gate>();
  auto fake = std::make_shared<FakeTokener>(std::vector<Result<BearerToken>>{Token("late")});
  fake->onCall = [gate](const Context&) { gate->Wait(); };
  auto cached = NewCachedTokener(fake);
  auto [ctx, cancel] = Context::Background().WithCancel();
  Result<BearerToken> got = errors::New("unset");
  std::thread t([&, ctx = ctx] { got = cached->BearerToken(ctx); });
  gate->AwaitWaiter();
  // The gate is still closed here, so the join below returns only if the cancelled caller stops
  // waiting for the flight.
  cancel();
  t.join();
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), ContextCanceledError());
  gate->Release();
  // This call may join the abandoned flight or find its token cached; both succeed without a
  // second exchange, which the count of 1 below confirms.
  ASSERT_TRUE(eventually([&] { return cached->BearerToken(Context::Background()).ok(); }));
  EXPECT_EQ(cached->BearerToken(Context::Background())->Token, "late");
  EXPECT_EQ(fake->calls.load(), 1);
}

// Set when the thread that made it ends, as the per-thread state of a
// library is let go then; slowly, as a loaded machine ends a thread.
struct ThreadEnd {
  std::shared_ptr<std::atomic<bool>> ended;
  ~ThreadEnd() {
    if (!ended) return;
    // The pause comes before the flag is set, so a starter that returned without waiting for the
    // thread would read false in the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    *ended = true;
  }
};

// The caller that starts a flight returns once the flight's thread has
// ended: nothing the thread holds outlives the call, and a process that
// exits right after it leaves no thread behind.
TEST(CachedServiceTokener, TheFlightsThreadHasEndedWhenItsStarterReturns) {
  for (int i = 0; i < 3; ++i) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto fake = std::make_shared<FakeTokener>(std::vector<Result<BearerToken>>{Token("t")});
    fake->onCall = [ended](const Context&) {
      // Built on the thread that runs the source call and destroyed when that thread exits, so the
      // flag also shows that the source does not run on the caller's thread.
      thread_local ThreadEnd end;
      end.ended = ended;
    };
    auto cached = NewCachedTokener(fake);
    ASSERT_TRUE(cached->BearerToken(Context::Background()).ok());
    EXPECT_TRUE(*ended) << "attempt " << i;
  }
}

TEST(CachedServiceTokener, RenewalPlan) {
  const auto start = std::chrono::system_clock::time_point(seconds(1000000));
  struct Case {
    const char* name;
    BearerToken answer;
    std::chrono::system_clock::time_point wantRefreshAt;
  };
  // With the default lifetime share of 0.9, 100 s of validity puts the renewal at start + 90 s.
  // The other two plan none, which shows as the default time point.
  const Case cases[] = {
      {"100 s token", Token("t", start + seconds(100)), start + seconds(90)},
      {"no expiry", Token("t"), {}},
      {"already expired", Token("t", start - seconds(1)), {}},
  };
  for (const Case& c : cases) {
    auto recording = std::make_shared<sdklog::RecordingHandler>();
    auto cached = NewCachedTokener(std::make_shared<FakeTokener>(std::vector<Result<BearerToken>>{c.answer}),
                                   {WithLogger(sdklog::Logger(recording))});
    cached->setClock([start] { return start; });
    auto got = cached->BearerToken(Context::Background());
    ASSERT_TRUE(got.ok()) << c.name;
    EXPECT_TRUE(got->Equal(c.answer)) << c.name;
    EXPECT_EQ(cached->refreshAt(), c.wantRefreshAt) << c.name;
    EXPECT_EQ(recording->Find("received already expired token").size(), c.answer.IsExpired(start) ? 1u : 0u)
        << c.name;
  }
}

TEST(CachedServiceTokener, HandleError) {
  auto fake = std::make_shared<FakeTokener>(std::vector<Result<BearerToken>>{Token("a"), Token("b")});
  fake->handleResult = errors::New("from below");
  auto cached = NewCachedTokener(fake);
  ASSERT_EQ(cached->BearerToken(Context::Background())->Token, "a");
  EXPECT_FALSE(cached->HandleError(Context::Background(), Token("a"), Error()));
  EXPECT_EQ(fake->handled.load(), 0) << "no error: the provider below is not asked";
  EXPECT_EQ(cached->HandleError(Context::Background(), Token("other"), errors::New("x")).Message(), "from below");
  // The script would answer b next, so still getting a shows that neither HandleError call above
  // emptied the cache.
  EXPECT_EQ(cached->BearerToken(Context::Background())->Token, "a") << "another token does not drop the cache";
  (void)cached->HandleError(Context::Background(), Token("a"), errors::New("x"));
  EXPECT_EQ(cached->BearerToken(Context::Background())->Token, "b");
  EXPECT_EQ(fake->calls.load(), 2);
}

TEST(CachedServiceTokener, RetryDelays) {
  auto cached = NewCachedTokener(std::make_shared<FakeTokener>());
  struct Case {
    int failures;
    std::chrono::nanoseconds want;
  };
  // The delay is initial * multiplier^failures, capped at the maximum: 1 s * 1.5^2 = 2.25 s;
  // 1.5^10 gives 57.6650390625 s, cut to whole nanoseconds; 1.5^11 is about 86.5 s and becomes 60
  // s.
  const Case cases[] = {
      {0, seconds(1)},
      {1, std::chrono::milliseconds(1500)},
      {2, std::chrono::milliseconds(2250)},
      {10, std::chrono::nanoseconds(57665039062)},
      {11, seconds(60)},
      {40, seconds(60)},
  };
  for (const Case& c : cases) EXPECT_EQ(cached->retryDelay(c.failures), c.want) << c.failures;
  cached->setRetry(std::chrono::milliseconds(300), 1.0, seconds(60));
  EXPECT_EQ(cached->retryDelay(5), std::chrono::milliseconds(300));
}

TEST(CachedServiceTokener, BackgroundRenewal) {
  auto fake = std::make_shared<FakeTokener>();
  const auto now = std::chrono::system_clock::now();
  // At most 200 ms of validity, so the 0.9 share makes renewal due within about 180 ms. The script
  // then fails once before it succeeds, so the loop has to go through its retry path.
  fake->Push(Token("first", now + std::chrono::milliseconds(200)));
  fake->Push(errors::New("exchange failed"));
  fake->Push(Token("second", now + std::chrono::hours(1)));
  auto metrics = std::make_shared<RecordingMetrics>();
  auto cached = NewCachedTokener(fake, {WithMetrics(metrics)});
  cached->setRetry(std::chrono::milliseconds(10), 1.5, seconds(1));
  auto [ctx, cancel] = Context::Background().WithCancel();
  Error runErr;
  std::thread loop([&, ctx = ctx] { runErr = cached->Run(ctx); });
  ASSERT_EQ(cached->BearerToken(Context::Background())->Token, "first");
  // Foreground calls do not see the scripted failure: while renewal is failing they keep getting
  // first from the cache, even past its expiry.
  EXPECT_TRUE(eventually([&] { return cached->BearerToken(Context::Background())->Token == "second"; }));
  cancel();
  loop.join();
  EXPECT_EQ(runErr, ContextCanceledError());
  const auto lines = metrics->Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "TokenRefresh custom error"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "TokenRefresh custom success"), lines.end());
}

TEST(CachedServiceTokener, RunEndsWithItsContext) {
  auto cached = NewCachedTokener(std::make_shared<FakeTokener>());
  auto [ctx, cancel] = Context::Background().WithCancel();
  cancel();
  EXPECT_EQ(cached->Run(ctx), ContextCanceledError());
  // FakeTokener is not Runnable and the background context never ends, so this has to return at
  // once instead of waiting.
  auto [err, ran] = RunAsyncTokener(Context::Background(), std::make_shared<FakeTokener>());
  EXPECT_FALSE(err);
  EXPECT_FALSE(ran);
}

TEST(InAppSyncTokener, OneCallAtATime) {
  std::atomic<int> inside{0}, most{0};
  auto fake = std::make_shared<FakeTokener>(std::vector<Result<BearerToken>>{Token("t")});
  fake->onCall = [&](const Context&) {
    const int n = ++inside;
    int seen = most.load();
    // Raises the maximum to n unless another thread has already stored as much; a failed exchange
    // reloads seen, so the comparison uses the current value.
    while (n > seen && !most.compare_exchange_weak(seen, n)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --inside;
  };
  auto sync = NewInAppSyncTokener(fake);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { (void)sync->BearerToken(Context::Background()); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(most.load(), 1);
  // Nothing is cached here: calls are queued, not shared, so all 8 reach the source.
  EXPECT_EQ(fake->calls.load(), 8);
}

}  // namespace
}  // namespace tarvix::auth
