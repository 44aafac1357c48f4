#include "sdk/pipeline/timeout.h"

#include <gtest/gtest.h>

#include "sdk/pipeline/fake_invoker_test.h"
#include "sdk/pipeline/retry.h"
#include "sdk/status/status.h"

namespace tarvix::pipeline {
namespace {

using testing::CallOnce;
using testing::FakeInvoker;

TEST(TimeoutTest, OnlyTheSDKsOwnLimitsBecomeTimeoutErrors) {
  struct Case {
    std::string name;
    Clock::duration limit;
    std::optional<Clock::duration> callerDeadline;
    std::vector<Error> results;
    int blocking;
    bool timeoutError;
  };
  const std::vector<Case> cases = {
      {"limit expires", std::chrono::milliseconds(20), std::nullopt, {}, 1, true},
      {"caller's shorter deadline stays as it is", std::chrono::hours(1), std::chrono::milliseconds(20), {}, 1, false},
      {"server's own deadline answer is no timeout of ours", std::chrono::hours(1), std::nullopt,
       {status::NewError(status::Code::DeadlineExceeded, "server gave up")}, 0, false},
      {"other failures pass", std::chrono::hours(1), std::nullopt, {status::NewError(status::Code::NotFound, "x")}, 0,
       false},
  };
  for (const auto& c : cases) {
    FakeInvoker fake(c.results);
    fake.BlockUntilDone(c.blocking);
    const UnaryInvoker invoker = Chain({UnaryClientTimeoutInterceptor(c.limit)}, fake.Invoker());
    Context ctx = Context::Background();
    CancelFunc cancel = [] {};
    if (c.callerDeadline) std::tie(ctx, cancel) = ctx.WithTimeout(*c.callerDeadline);
    const Error err = CallOnce(invoker, ctx);
    cancel();
    ASSERT_TRUE(err) << c.name;
    EXPECT_EQ(errors::As<TimeoutError>(err) != nullptr, c.timeoutError) << c.name << ": " << err.Message();
  }
}

TEST(TimeoutTest, RequestTimeoutBoundsAllAttemptsTogether) {
  // Attempts that would each be allowed an hour end with the request's limit,
  // and no attempt follows.
  FakeInvoker fake;
  fake.BlockUntilDone(100);
  const UnaryInvoker invoker =
      Chain({UnaryClientTimeoutInterceptor(std::chrono::milliseconds(30)),
             UnaryClientRetryInterceptor({WithMax(3), WithPerRetryTimeout(std::chrono::hours(1))})},
            fake.Invoker());
  const Error err = CallOnce(invoker, Context::Background());
  ASSERT_NE(errors::As<TimeoutError>(err), nullptr) << err.Message();
  EXPECT_EQ(err.Message(), "corekit request timeout: rpc error: code = DeadlineExceeded desc = Deadline Exceeded");
  EXPECT_EQ(status::CodeFromError(err), status::Code::DeadlineExceeded);
  EXPECT_EQ(fake.Attempts().size(), 1u);
}

}  // namespace
}  // namespace tarvix::pipeline
