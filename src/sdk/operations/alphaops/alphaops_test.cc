/*
 * Checks operations against a fake service that replays queued answers. One test follows the
 * unpacked resource from Wrap through a poll and a wait; the other checks the error of a failed
 * operation and the refusal of an empty ID.
 */
#include "sdk/operations/alphaops/alphaops.h"

#include <google/protobuf/any.pb.h>
#include <gtest/gtest.h>

#include "google/rpc/status.pb.h"
#include "sdk/serviceerror/serviceerror.h"
#include "tarvix/common/v1/error.pb.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/common/v1alpha1/operation_service.pb.h"

namespace tarvix::alphaops {
namespace {

namespace pb = common::v1alpha1;

// Has no status, so the operation counts as running until a test adds one. The resource name tells
// the successive messages apart.
std::shared_ptr<pb::Operation> message(const std::string& resourceName) {
  auto m = std::make_shared<pb::Operation>();
  m->set_id("op-a");
  m->mutable_created_at()->set_seconds(1000);
  common::v1::ResourceMetadata resource;
  resource.set_name(resourceName);
  m->mutable_resource()->PackFrom(resource);
  return m;
}

class scripted : public OperationServiceClient {
 public:
  std::vector<std::shared_ptr<const pb::Operation>> answers;
  Result<std::shared_ptr<const pb::Operation>> Get(const Context&, const pb::GetOperationRequest&,
                                                   const pipeline::CallOptions&) override {
    // Answers go out in order, one for each Get, so a test must queue as many as it expects calls.
    auto a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  Result<std::shared_ptr<pb::ListOperationsResponse>> List(const Context&, const pb::ListOperationsRequest&,
                                                           const pipeline::CallOptions&) override {
    return errors::New("not used");
  }
};

operations::WaitTiming noWaiting() {
  operations::WaitTiming t;
  // Ignores the duration, so that waiting between polls takes no real time.
  t.sleep = [](const Context& ctx, Clock::duration) { return ctx.Done(); };
  return t;
}

TEST(AlphaOpsTest, ResourceFollowsThePolls) {
  auto service = std::make_shared<scripted>();
  auto done = message("after");
  // Creates an empty status, which is present with code 0: done and successful.
  done->mutable_status();
  // The explicit Poll takes the first answer, which leaves the finished one for the wait.
  service->answers = {message("during"), done};
  auto op = Wrap(message("before"), service);
  ASSERT_TRUE(op.ok());
  auto name = [](const std::shared_ptr<Operation>& o) {
    // The unchecked cast relies on each payload being the ResourceMetadata that message() packs.
    return static_cast<const common::v1::ResourceMetadata&>(*o->Resource()).name();
  };
  EXPECT_EQ(name(*op), "before");
  ASSERT_TRUE((*op)->Poll(Context::Background()).ok());
  EXPECT_EQ(name(*op), "during");
  auto waited = (*op)->WaitWithTiming(Context::Background(), {}, noWaiting());
  ASSERT_TRUE(waited.ok()) << waited.error().Message();
  EXPECT_EQ(name(*op), "after");
  EXPECT_TRUE((*op)->Successful());
}

TEST(AlphaOpsTest, FailureCarriesNoDetails) {
  common::v1::ServiceError detail;
  detail.set_service("mk8s");
  detail.mutable_resource_not_found()->set_resource_id("x");
  auto m = message("r");
  // With a status from the start, Poll returns without asking the service, which has no answers
  // queued here.
  m->mutable_status()->set_code(5);
  m->mutable_status()->set_message("gone");
  m->mutable_status()->add_details()->PackFrom(detail);
  auto op = Wrap(m, std::make_shared<scripted>());
  ASSERT_TRUE(op.ok());
  auto waited = (*op)->Wait(Context::Background());
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error().Message(), "operation failed [id=op-a, code=5]: gone");
  // The detail packed into the status must not surface as a service error, though the error is
  // still this package's own type.
  EXPECT_EQ(errors::As<serviceerror::Error>(waited.error()), nullptr);
  ASSERT_NE(errors::As<Error>(waited.error()), nullptr);

  // The operation above shares this message, so the ID is cleared only after the last check that
  // uses it.
  m->clear_id();
  // A null service will do, since validation fails before an Operation is built.
  EXPECT_EQ(Wrap(m, nullptr).error().Message(), "id: empty operation ID");
}

}  // namespace
}  // namespace tarvix::alphaops
