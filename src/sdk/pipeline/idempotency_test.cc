/*
 * Checks that a caller's key survives repeated calls, and that a generated key is added without
 * disturbing other metadata or the parent context. The first test runs the interceptor over a
 * scripted invoker; the second calls the key function directly.
 */
#include "sdk/pipeline/idempotency.h"

#include <gtest/gtest.h>

#include "sdk/pipeline/fake_invoker_test.h"

namespace tarvix::pipeline {
namespace {

using testing::CallOnce;
using testing::FakeInvoker;

TEST(IdempotencyTest, CallerKeyIsKept) {
  FakeInvoker fake;
  const UnaryInvoker invoker = Chain({IdempotencyKeyInterceptor}, fake.Invoker());
  const Context ctx = AddCustomIdempotencyKeyToOutgoingContext(Context::Background(), "my-key");
  // An Error converts to true on failure, so ASSERT_FALSE demands success.
  ASSERT_FALSE(CallOnce(invoker, ctx));
  ASSERT_FALSE(CallOnce(invoker, ctx));
  const auto attempts = fake.Attempts();
  ASSERT_EQ(attempts.size(), 2u);
  // Comparing the whole list also proves that no second key was appended.
  for (const auto& a : attempts) EXPECT_EQ(metadata::Get(a.outgoing, kIdempotencyKey), std::vector<std::string>{"my-key"});
}

TEST(IdempotencyTest, NewKeyIsAVersion4UUIDAndReplacesNothingElse) {
  const Context base = metadata::SetOutgoing(Context::Background(), "traceparent", "00-abc");
  auto keyed = EnsureIdempotencyKeyInOutgoingContext(base);
  ASSERT_TRUE(keyed.ok());
  const metadata::MD md = metadata::OutgoingFromContext(*keyed);
  const std::string key = metadata::First(md, kIdempotencyKey);
  ASSERT_EQ(key.size(), 36u);
  // The version digit opens the third group: 8 digits, a hyphen, 4 digits and a hyphen put it at
  // index 14.
  EXPECT_EQ(key[14], '4');
  EXPECT_EQ(metadata::First(md, "traceparent"), "00-abc");
  EXPECT_TRUE(metadata::OutgoingFromContext(base).count("x-idempotency-key") == 0) << "the parent context is unchanged";
}

}  // namespace
}  // namespace tarvix::pipeline
