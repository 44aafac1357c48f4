/*
 * Runs Finish against a fake cloud and checks what a user would see of it. In the table of
 * outcomes, a case starts its own cloud, creates a red widget, may delete it again, and hands the
 * resulting operation to Finish; the output stream, the error stream and the log are then
 * compared. The other tests cover the creation time in the log record, the wording of the notice
 * and the delete detection. The wait function is process-wide state, so the outcomes test installs
 * a fast one and clears it at its end.
 */
#include "cli/api/opending/finish.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include "cli/errors/kinds.h"
#include "cli/api/opending/testing_env.h"
#include "cli/api/opending/wait.h"
#include "tarvix/fakecloudtest/v1/widget_service.pb.h"

namespace tarvix::opending {
namespace {

namespace w = fakecloudtest::v1;
using testing::kWidgetService;

// The same form that MethodPath builds: a slash, the full service name, a slash, the method.
constexpr char kCreate[] = "/tarvix.fakecloudtest.v1.WidgetService/Create";
constexpr char kDelete[] = "/tarvix.fakecloudtest.v1.WidgetService/Delete";
constexpr char kGet[] = "/tarvix.fakecloudtest.v1.WidgetService/Get";

// The cloud is declared first and therefore destroyed last, after the client that uses its SDK.
struct Env {
  sdk::testing::FakeCloudSDK cloud;
  std::unique_ptr<services::ServiceClient> client;
  ServiceInfo info;
};

// The client is made only after the cloud has moved into env, so it is built from the SDK that env
// holds.
Env start() {
  auto cloud = sdk::testing::StartFakeCloudSDK(";no-tls-verify");
  EXPECT_TRUE(cloud.ok()) << cloud.error().Message();
  Env env{std::move(*cloud), nullptr, {}};
  env.client = std::make_unique<services::ServiceClient>(env.cloud.sdk, kWidgetService);
  env.info = DescribeService(*google::protobuf::DescriptorPool::generated_pool()->FindServiceByName(kWidgetService));
  return env;
}

// The colour set here is the text that the resource outcome looks for in the output.
Result<std::shared_ptr<operations::Operation>> create(Env& env) {
  w::CreateWidgetRequest req;
  req.mutable_metadata()->set_name("box");
  req.mutable_metadata()->set_parent_id("project-e00parent");
  req.mutable_spec()->set_color("red");
  return env.client->InvokeOperation(Context::Background(), kCreate, req);
}

TEST(FinishTest, Outcomes) {
  // Polls every millisecond, so the case with a running operation ends quickly. The command is
  // ignored, so nothing is drawn on the streams compared below.
  SetWaitFunc([](const Context& ctx, command::Command&, std::shared_ptr<operations::Operation> op, bool) {
    return operations::WaitWithTiming(op, ctx, {}, testing::QuickPolls());
  });
  enum Want { kResource, kOperation, kID, kExtraCall };
  // setup prepares the fake before the create; del adds a delete and finishes that operation
  // instead. The notice is expected unless a case says otherwise, error cases included.
  struct Case {
    std::string name;
    std::function<void(Env&)> setup;
    bool del = false;
    Options options;
    Want want;
    bool wantNotice = true;
  };
  auto nothing = [](Env&) {};
  // Colour is pinned to false in the cases, because an unset option would follow the global flag
  // and could change the compared text.
  const Case cases[] = {
      {"async prints only the ID", nothing, false, Options{.async = true, .color = false}, kID, false},
      {"finished create re-reads the resource", nothing, false, Options{.color = false}, kResource},
      {"debug hides the notice", nothing, false, Options{.debug = true, .color = false}, kResource, false},
      {"running operation is waited for",
       [](Env& e) { e.cloud.fake->SetOperationBehavior(kCreate, {.pollsBeforeDone = 2}); }, false,
       Options{.color = false}, kResource},
      {"failed operation is an extra-call error",
       [](Env& e) {
         // The create call still has to succeed, as the assertion on it demands; the failure
         // belongs to the operation and shows only when it is finished.
         e.cloud.fake->SetOperationBehavior(kCreate,
                                            {.code = grpc::StatusCode::FAILED_PRECONDITION, .message = "no room"});
       },
       false, Options{.color = false}, kExtraCall},
      {"failed re-read is an extra-call error",
       [](Env& e) { e.cloud.fake->InjectFault(kGet, {.code = grpc::StatusCode::UNAVAILABLE, .message = "down"}); },
       false, Options{.color = false}, kExtraCall},
      {"delete prints the finished operation", nothing, true, Options{.color = false}, kOperation},
      {"operation outcome asked for", nothing, false, Options{.operationOutcome = true, .color = false}, kOperation},
  };
  // A fresh cloud per case keeps one case's faults and behaviours out of the next.
  for (const auto& c : cases) {
    Env env = start();
    // Must come before the create, whose operation is to follow the behaviour set here.
    c.setup(env);
    auto created = create(env);
    ASSERT_TRUE(created.ok()) << c.name << ": " << created.error().Message();
    std::shared_ptr<operations::Operation> op = *created;
    const std::string widgetID = op->ResourceID();
    if (c.del) {
      w::DeleteWidgetRequest req;
      req.set_id(widgetID);
      auto deleted = env.client->InvokeOperation(Context::Background(), kDelete, req);
      ASSERT_TRUE(deleted.ok()) << c.name << ": " << deleted.error().Message();
      op = *deleted;
      // The delete's operation still names the widget, so printing the operation cannot be
      // explained by a missing resource ID.
      ASSERT_EQ(op->ResourceID(), widgetID) << c.name;
    }
    testing::TestCommand tc;
    auto handler = std::make_shared<testing::RecordingHandler>();
    log::Logger logger(handler);
    Error err = Finish(Context::Background(), *tc.cmd, logger, *env.client, env.info, op, c.options);

    const std::string out = tc.out->str();
    switch (c.want) {
      case kID:
        EXPECT_FALSE(err) << c.name << ": " << err.Message();
        EXPECT_EQ(out, op->ID() + "\n") << c.name;
        break;
      case kResource:
        EXPECT_FALSE(err) << c.name << ": " << err.Message();
        EXPECT_NE(out.find("color: red"), std::string::npos) << c.name << ": " << out;
        break;
      case kOperation:
        EXPECT_FALSE(err) << c.name << ": " << err.Message();
        // The operation itself (its packed request may repeat the resource's
        // fields), not the resource.
        EXPECT_EQ(out.rfind("id: " + op->ID() + "\n", 0), 0u) << c.name << ": " << out;
        break;
      case kExtraCall:
        ASSERT_TRUE(err) << c.name;
        EXPECT_NE(errors::As<clierrors::ExtraCallError>(err), nullptr) << c.name << ": " << err.Message();
        EXPECT_EQ(out, "") << c.name;
        break;
    }
    // Compared as a whole, so any other text on the error stream fails the case too.
    const std::string notice = WaitingNotice(op->ID(), op->ResourceID()).Text() + "\n";
    EXPECT_EQ(tc.err->str(), c.wantNotice ? notice : "") << c.name;
    const auto messages = handler->Messages();
    const bool logged = std::find(messages.begin(), messages.end(), "Operation created") != messages.end();
    // The record is expected in failing cases as well; only --async leaves it out.
    EXPECT_EQ(logged, !c.options.async) << c.name;
  }
  // Later tests in this process fall back to the operation's own wait.
  SetWaitFunc(nullptr);
}

// The creation time reads as the date, the time of day with its fraction,
// the numeric offset and the zone name, in UTC.
TEST(FinishTest, OperationCreatedRecordShowsTheCreationTime) {
  // Trailing zeros of the fraction are dropped: 709087000 ns gives .709087, and 0 gives no
  // fraction. Nanoseconds count forward from the second even before the epoch, so -1 s and
  // 500000000 ns is half a second before 1970, 23:59:59.5.
  struct Case {
    std::string name;
    int64_t seconds;
    int32_t nanos;
    std::string want;
  };
  const Case cases[] = {
      {"fraction of a second", 1797673941, 709087000, "2026-12-19 09:52:21.709087 +0000 UTC"},
      {"whole seconds", 1797673941, 0, "2026-12-19 09:52:21 +0000 UTC"},
      {"nanoseconds", 1797673941, 5, "2026-12-19 09:52:21.000000005 +0000 UTC"},
      {"before the epoch", -1, 500000000, "1969-12-31 23:59:59.5 +0000 UTC"},
  };
  Env env = start();
  auto created = create(env);
  ASSERT_TRUE(created.ok()) << created.error().Message();
  for (const auto& c : cases) {
    // One created operation serves all cases; each changes the time on its own copy of the
    // message.
    auto msg = std::make_shared<common::v1::Operation>(*(*created)->Raw());
    msg->mutable_created_at()->set_seconds(c.seconds);
    msg->mutable_created_at()->set_nanos(c.nanos);
    auto op = operations::New(msg, nullptr);
    ASSERT_TRUE(op.ok()) << c.name << ": " << op.error().Message();
    testing::TestCommand tc;
    auto handler = std::make_shared<testing::RecordingHandler>();
    Error err = Finish(Context::Background(), *tc.cmd, log::Logger(handler), *env.client, env.info, *op,
                       Options{.operationOutcome = true, .color = false});
    ASSERT_FALSE(err) << c.name << ": " << err.Message();
    EXPECT_EQ(handler->TextAttr("Operation created", "created_at"), c.want) << c.name;
  }
}

// An empty resource ID drops the "over resource" part, and quotes inside an ID are escaped.
TEST(FinishTest, NoticeAndDeleteDetection) {
  EXPECT_EQ(WaitingNotice("op-1", "").Text(), "waiting for operation \"op-1\" to complete");
  EXPECT_EQ(WaitingNotice("op-1", "widget-\"x\"").Text(),
            "waiting for operation \"op-1\" over resource \"widget-\\\"x\\\"\" to complete");
  struct Case {
    std::string typeURL;
    bool want;
  };
  const Case cases[] = {
      {"type.googleapis.com/tarvix.compute.v1.DeleteInstanceRequest", true},
      {"type.googleapis.com/tarvix.compute.v1.UpdateInstanceRequest", false},
      {"type.googleapis.com/tarvix.compute.v1.DeleteProtectionRequestX", false},
      {"", false},
  };
  for (const auto& c : cases) {
    common::v1::Operation op;
    // The empty case leaves the request unset, so it tests an operation without a request rather
    // than one with an empty type URL.
    if (!c.typeURL.empty()) op.mutable_request()->set_type_url(c.typeURL);
    EXPECT_EQ(IsDeleteOperation(op), c.want) << c.typeURL;
  }
}

}  // namespace
}  // namespace tarvix::opending
