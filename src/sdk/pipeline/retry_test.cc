#include "sdk/pipeline/retry.h"

#include <gtest/gtest.h>

#include "sdk/pipeline/fake_invoker_test.h"
#include "sdk/pipeline/idempotency.h"
#include "sdk/pipeline/retriable.h"
#include "sdk/status/status.h"

namespace tarvix::pipeline {
namespace {

using testing::CallOnce;
using testing::FakeInvoker;

Error unavailable() { return status::NewError(status::Code::Unavailable, "down"); }
Error denied() { return status::NewError(status::Code::PermissionDenied, "no"); }

// The SDK's retry settings with a short back-off, and the test's overrides.
std::vector<RetryOption> sdkRetry(std::vector<RetryOption> extra) {
  std::vector<RetryOption> opts = {WithMax(3), WithPerRetryTimeout(std::chrono::seconds(20)),
                                   WithRetriable(IsRetriableTarvixError),
                                   WithBackoff([](unsigned) { return std::chrono::milliseconds(1); })};
  opts.insert(opts.end(), extra.begin(), extra.end());
  return opts;
}

TEST(RetryTest, AttemptsFollowTheClassifier) {
  struct Case {
    std::string name;
    std::vector<RetryOption> extra;
    std::vector<Error> results;
    size_t attempts;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"success at once", {}, {}, 1, false},
      {"unavailable twice then success", {}, {unavailable(), unavailable()}, 3, false},
      {"unavailable exhausts the attempts", {}, {unavailable(), unavailable(), unavailable(), unavailable()}, 3, true},
      {"permission denied is not retried", {}, {denied()}, 1, true},
      {"retries 1 makes exactly one attempt", {WithMax(1)}, {unavailable()}, 1, true},
      {"retries 0 calls straight through", {WithMax(0)}, {unavailable()}, 1, true},
      {"more retries allowed", {WithMax(5)}, {unavailable(), unavailable(), unavailable(), unavailable()}, 5, false},
  };
  for (const auto& c : cases) {
    FakeInvoker fake(c.results);
    const UnaryInvoker invoker = Chain({UnaryClientRetryInterceptor(sdkRetry(c.extra))}, fake.Invoker());
    const Error err = CallOnce(invoker, Context::Background());
    EXPECT_EQ(static_cast<bool>(err), c.fails) << c.name << ": " << err.Message();
    EXPECT_EQ(fake.Attempts().size(), c.attempts) << c.name;
  }
}

TEST(RetryTest, EveryAttemptShareTheKeyAndRetriesAreNumbered) {
  FakeInvoker fake({unavailable(), unavailable()});
  const UnaryInvoker invoker =
      Chain({IdempotencyKeyInterceptor, UnaryClientRetryInterceptor(sdkRetry({}))}, fake.Invoker());
  ASSERT_FALSE(CallOnce(invoker, Context::Background()));
  const auto attempts = fake.Attempts();
  ASSERT_EQ(attempts.size(), 3u);
  const std::string key = metadata::First(attempts[0].outgoing, "X-Idempotency-Key");
  EXPECT_EQ(key.size(), 36u);
  for (size_t i = 0; i < attempts.size(); ++i) {
    EXPECT_EQ(metadata::First(attempts[i].outgoing, kIdempotencyKey), key) << "attempt " << i;
    EXPECT_EQ(metadata::Get(attempts[i].outgoing, kRetryAttemptKey),
              i == 0 ? std::vector<std::string>{} : std::vector<std::string>{std::to_string(i)})
        << "attempt " << i;
    ASSERT_TRUE(attempts[i].deadline.has_value()) << "every attempt has its own limit, attempt " << i;
  }

  // The next logical call gets a key of its own.
  FakeInvoker next;
  const UnaryInvoker again = Chain({IdempotencyKeyInterceptor}, next.Invoker());
  ASSERT_FALSE(CallOnce(again, Context::Background()));
  EXPECT_NE(metadata::First(next.Attempts()[0].outgoing, kIdempotencyKey), key);
}

TEST(RetryTest, AttemptCutOffByItsLimitIsRetriedWhateverTheClassifierSays) {
  FakeInvoker fake;
  fake.BlockUntilDone(1);
  const UnaryInvoker invoker = Chain(
      {UnaryClientRetryInterceptor(sdkRetry({WithPerRetryTimeout(std::chrono::milliseconds(20)),
                                             WithRetriable([](const Error&) { return false; })}))},
      fake.Invoker());
  EXPECT_FALSE(CallOnce(invoker, Context::Background()));
  EXPECT_EQ(fake.Attempts().size(), 2u);
}

TEST(RetryTest, EndOfCallersContextStopsTheRetries) {
  FakeInvoker fake;
  fake.BlockUntilDone(5);
  const UnaryInvoker invoker = Chain({UnaryClientRetryInterceptor(sdkRetry({}))}, fake.Invoker());
  auto [ctx, cancel] = Context::Background().WithTimeout(std::chrono::milliseconds(20));
  const Error err = CallOnce(invoker, ctx);
  cancel();
  EXPECT_EQ(status::CodeFromError(err), status::Code::DeadlineExceeded);
  EXPECT_EQ(fake.Attempts().size(), 1u);
}

}  // namespace
}  // namespace tarvix::pipeline
