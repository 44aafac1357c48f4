// The service-client conventions against the fake cloud, through a typed
// client written the way generated clients are.
#include <gtest/gtest.h>

#include "cli/errors/exit_code.h"
#include "google/rpc/status.pb.h"
#include "sdk/fake_reader_test.h"
#include "sdk/operations/operation.h"
#include "sdk/serviceerror/serviceerror.h"
#include "sdk/services/client.h"
#include "sdk/services/reset_mask.h"
#include "tarvix/common/v1/error.pb.h"
#include "tarvix/common/v1/operation_service.pb.h"
#include "tarvix/common/v1alpha1/operation_service.pb.h"
#include "sdk/operations/alphaops/alphaops.h"
#include "tarvix/fakecloudtest/v1/widget_service.pb.h"

// A namespace of its own: the folder's client tests, built in one batch
// with this file, name their fixtures alike.
namespace tarvix::services::client_test {
namespace {

namespace w = fakecloudtest::v1;
namespace pb = common::v1;
using operations::Operation;

// What a generated client of the widget service looks like.
class WidgetService : public ServiceClient {
 public:
  // The full service name passed to the base is the same one that prefixes the method paths below.
  explicit WidgetService(std::shared_ptr<iface::SDK> sdk)
      : ServiceClient(std::move(sdk), "tarvix.fakecloudtest.v1.WidgetService") {}

  // The request is taken by non-const reference because the call may fill fields in it, such as
  // the parent ID, and the caller then sees the change.
  Result<w::Widget> Get(const Context& ctx, w::GetWidgetRequest& req) const {
    return Invoke<w::GetWidgetRequest, w::Widget>(ctx, "/tarvix.fakecloudtest.v1.WidgetService/Get", req);
  }
  Result<w::ListWidgetsResponse> List(const Context& ctx, w::ListWidgetsRequest& req) const {
    return Invoke<w::ListWidgetsRequest, w::ListWidgetsResponse>(ctx, "/tarvix.fakecloudtest.v1.WidgetService/List",
                                                                 req);
  }
  // Takes the request as const: the walk fills and pages a copy. The result is a callable that is
  // handed a consumer, and the consumer returns false to stop.
  auto Filter(const Context& ctx, const w::ListWidgetsRequest& req) const {
    return ServiceClient::Filter<w::ListWidgetsRequest, w::ListWidgetsResponse>(
        ctx, "/tarvix.fakecloudtest.v1.WidgetService/List", req);
  }
  // Returns a handle to a long-running operation, not the widget; success here only means that the
  // operation was accepted.
  Result<std::shared_ptr<Operation>> Create(const Context& ctx, w::CreateWidgetRequest& req) const {
    return InvokeOperation(ctx, "/tarvix.fakecloudtest.v1.WidgetService/Create", req);
  }
  Result<std::shared_ptr<Operation>> Update(const Context& ctx, w::UpdateWidgetRequest& req) const {
    return InvokeOperation(ctx, "/tarvix.fakecloudtest.v1.WidgetService/Update", req);
  }
};

// Keys for the fake's journal, behaviors and handlers. They must match the paths the client sends,
// or the lookups by path find no calls.
constexpr char kList[] = "/tarvix.fakecloudtest.v1.WidgetService/List";
constexpr char kCreate[] = "/tarvix.fakecloudtest.v1.WidgetService/Create";
constexpr char kUpdate[] = "/tarvix.fakecloudtest.v1.WidgetService/Update";
constexpr char kGetOperation[] = "/tarvix.common.v1.OperationService/Get";

// Members are destroyed in reverse order, so the client goes before the environment it was built
// on; keep env first.
struct fixture {
  sdk::testing::FakeCloudSDK env;
  std::unique_ptr<WidgetService> widgets;
};

fixture start() {
  auto env = sdk::testing::StartFakeCloudSDK(";no-tls-verify");
  EXPECT_TRUE(env.ok()) << env.error().Message();
  fixture f{std::move(*env), nullptr};
  // Built from the fixture's env, because the local one has been moved from by now.
  f.widgets = std::make_unique<WidgetService>(f.env.sdk);
  return f;
}

// Both the fixed interval and the backoff are cut to one millisecond, so waiting on an operation
// does not slow the tests.
operations::WaitTiming quickPolls() {
  operations::WaitTiming t;
  t.interval = std::chrono::milliseconds(1);
  t.backoff = [](unsigned) { return std::chrono::milliseconds(1); };
  return t;
}

// An empty parent leaves parent_id unset, which is the state in which the client fills in its own.
Result<std::shared_ptr<Operation>> createWidget(const WidgetService& widgets, const std::string& name,
                                                const std::string& parent = "") {
  w::CreateWidgetRequest req;
  req.mutable_metadata()->set_name(name);
  if (!parent.empty()) req.mutable_metadata()->set_parent_id(parent);
  req.mutable_spec()->set_color("red");
  return widgets.Create(Context::Background(), req);
}

TEST(ServiceClientTest, CreateFillsTheParentAndWaits) {
  fixture f = start();
  // Two polls answer "not done" and the third finishes, hence the three operation reads expected
  // below.
  f.env.fake->SetOperationBehavior(kCreate, {.pollsBeforeDone = 2});
  auto op = createWidget(*f.widgets, "w1");
  ASSERT_TRUE(op.ok()) << op.error().Message();
  EXPECT_FALSE((*op)->Done());
  auto done = operations::WaitWithTiming(*op, Context::Background(), {}, quickPolls());
  ASSERT_TRUE(done.ok()) << done.error().Message();
  EXPECT_TRUE((*op)->Successful());
  EXPECT_EQ(f.env.fake->CallsTo(kGetOperation).size(), 3u);

  // The journal holds what reached the server, so this shows that the parent was filled in before
  // sending, not merely in the caller's message.
  const auto create = f.env.fake->CallsTo(kCreate);
  ASSERT_EQ(create.size(), 1u);
  EXPECT_NE(create[0].requestJSON.find("\"parent_id\":\"project-e00parent\""), std::string::npos)
      << create[0].requestJSON;
  for (const auto& poll : f.env.fake->CallsTo(kGetOperation)) {
    EXPECT_EQ(poll.authority, create[0].authority) << "operations are read where they were made";
  }

  w::GetWidgetRequest get;
  get.set_id((*op)->ResourceID());
  auto widget = f.widgets->Get(Context::Background(), get);
  ASSERT_TRUE(widget.ok()) << widget.error().Message();
  EXPECT_EQ(widget->metadata().name(), "w1");
  EXPECT_EQ(widget->metadata().parent_id(), "project-e00parent");

  pb::GetOperationRequest getOp;
  getOp.set_id((*op)->ID());
  auto again = f.widgets->GetOperation(Context::Background(), getOp);
  ASSERT_TRUE(again.ok()) << again.error().Message();
  EXPECT_TRUE((*again)->Successful());
  pb::ListOperationsRequest listOps;
  listOps.set_resource_id((*op)->ResourceID());
  auto ops = f.widgets->ListOperations(Context::Background(), listOps);
  ASSERT_TRUE(ops.ok()) << ops.error().Message();
  EXPECT_EQ((*ops)->operations_size(), 1);

  // The same operation through the v1alpha1 operation service.
  common::v1alpha1::GetOperationRequest getAlpha;
  getAlpha.set_id((*op)->ID());
  auto alpha = f.widgets->GetAlphaOperation(Context::Background(), getAlpha);
  ASSERT_TRUE(alpha.ok()) << alpha.error().Message();
  EXPECT_EQ((*alpha)->ID(), (*op)->ID());
  EXPECT_TRUE((*alpha)->Successful());
  // Just the explicit read above is counted here, so the wait polled through the v1 service and
  // not this one.
  EXPECT_EQ(f.env.fake->CallsTo("/tarvix.common.v1alpha1.OperationService/Get").size(), 1u);
  common::v1alpha1::ListOperationsRequest listAlpha;
  listAlpha.set_resource_id((*op)->ResourceID());
  auto alphas = f.widgets->ListAlphaOperations(Context::Background(), listAlpha);
  ASSERT_TRUE(alphas.ok()) << alphas.error().Message();
  EXPECT_EQ((*alphas)->operations_size(), 1);
}

// The same gRPC code with and without a service error attached: the detail adds text to the
// message, makes the typed error findable and moves the exit code from 1 to 22.
TEST(ServiceClientTest, FailedOperation) {
  auto conflict = std::make_shared<pb::ServiceError>();
  conflict->set_service("fakecloudtest");
  conflict->set_code("BUSY");
  conflict->mutable_resource_conflict()->set_resource_id("widget-e00x");
  conflict->mutable_resource_conflict()->set_message("in use");
  struct Case {
    std::string name;
    fakecloud::OperationBehavior behavior;
    std::string suffix;  // what follows the first line
    bool serviceDetail;
    int exitCode;
  };
  const std::vector<Case> cases = {
      {"plain failure", {.code = grpc::StatusCode::FAILED_PRECONDITION, .message = "not ready"}, "", false, 1},
      {"failure with a service error",
       {.pollsBeforeDone = 1, .code = grpc::StatusCode::FAILED_PRECONDITION, .message = "not ready",
        .details = {conflict}},
       "\ncaused by service error:\n  Resource conflict BUSY: service fakecloudtest, resource ID widget-e00x: in use",
       true, 22},
  };
  for (const auto& c : cases) {
    // A fresh environment per case, so that one case's operation behavior cannot reach the next.
    fixture f = start();
    f.env.fake->SetOperationBehavior(kCreate, c.behavior);
    auto op = createWidget(*f.widgets, "w");
    // The create call itself succeeds even here; the failure surfaces only when the operation is
    // waited for.
    ASSERT_TRUE(op.ok()) << c.name;
    auto done = operations::WaitWithTiming(*op, Context::Background(), {}, quickPolls());
    ASSERT_FALSE(done.ok()) << c.name;
    // FAILED_PRECONDITION has the numeric value 9 in gRPC, hence code=9 in both cases.
    EXPECT_EQ(done.error().Message(), "operation failed [id=" + (*op)->ID() + ", code=9]: not ready" + c.suffix)
        << c.name;
    EXPECT_EQ(errors::As<serviceerror::Error>(done.error()) != nullptr, c.serviceDetail) << c.name;
    EXPECT_EQ(clierrors::ExitCode(done.error()), c.exitCode) << c.name;
  }
}

TEST(ServiceClientTest, FilterWalksThePages) {
  fixture f = start();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(createWidget(*f.widgets, "w" + std::to_string(i)).ok());
  struct Case {
    std::string name;
    size_t stopAfter;  // items taken before the consumer stops; 0 takes all
    size_t items;
    size_t listCalls;
  };
  // With five widgets and a page size of 2 the pages are w0 w1, w2 w3 and w4, so a full walk lists
  // three times. The third item sits on the second page, giving two calls. The second item ends
  // the first page, and stopping there must not fetch another, giving one.
  const std::vector<Case> cases = {
      {"all items", 0, 5, 3},
      {"stop after the third item", 3, 3, 2},
      {"stop after the second item", 2, 2, 1},
  };
  for (const auto& c : cases) {
    // The cases share one environment to keep the five widgets, so the calls of the previous case
    // are dropped before counting.
    f.env.fake->ClearJournal();
    w::ListWidgetsRequest req;
    req.set_page_size(2);
    std::vector<std::string> names;
    f.widgets->Filter(Context::Background(), req)([&](Result<w::Widget> item) {
      EXPECT_TRUE(item.ok()) << c.name << ": " << item.error().Message();
      if (!item.ok()) return false;
      names.push_back(item->metadata().name());
      // Tested after the push, so the item that reaches the limit is kept: with stopAfter 3 the
      // third call returns false and names holds three.
      return c.stopAfter == 0 || names.size() < c.stopAfter;
    });
    EXPECT_EQ(names.size(), c.items) << c.name;
    if (!names.empty()) EXPECT_EQ(names.front(), "w0") << c.name;
    const auto calls = f.env.fake->CallsTo(kList);
    EXPECT_EQ(calls.size(), c.listCalls) << c.name;
    // Filling the parent and advancing the page token both happen on the walk's own copy, so a
    // request can be reused for another walk from the start.
    EXPECT_TRUE(req.page_token().empty() && req.parent_id().empty()) << c.name << ": the caller's request is untouched";
    for (const auto& call : calls) {
      EXPECT_NE(call.requestJSON.find("project-e00parent"), std::string::npos) << c.name << ": auto-filled copy";
    }
  }
}

TEST(ServiceClientTest, FilterEndsWithAnError) {
  struct Case {
    std::string name;
    std::function<void(fakecloud::FakeCloud&)> setup;
    size_t items;
    size_t listCalls;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"first page fails",
       [](fakecloud::FakeCloud& fake) {
         // The fault hits the first list call, so the consumer sees no item, just the error.
         fake.InjectFault(kList, {.code = grpc::StatusCode::PERMISSION_DENIED, .message = "no"});
       },
       0, 1, "rpc error: code = PermissionDenied desc = no"},
      {"the service repeats a page token",
       [](fakecloud::FakeCloud& fake) {
         // Each answer holds one item and the same token. The first call yields an item and
         // "page-2"; the second yields another item and "page-2" again, which ends the walk. That
         // makes two items, two calls and one error, with the second page's item still delivered.
         fake.SetHandler(kList, [](const google::protobuf::Message&, google::protobuf::Message& response) {
           auto& page = static_cast<w::ListWidgetsResponse&>(response);
           page.add_items()->mutable_metadata()->set_name("again");
           page.set_next_page_token("page-2");
           return grpc::Status::OK;
         });
       },
       2, 2,
       "list: the service returned page token \"page-2\" again; stopping to avoid an endless loop"},
  };
  for (const auto& c : cases) {
    fixture f = start();
    c.setup(*f.env.fake);
    size_t items = 0;
    std::vector<std::string> errors;
    w::ListWidgetsRequest req;
    f.widgets->Filter(Context::Background(), req)([&](Result<w::Widget> item) {
      if (item.ok()) {
        ++items;
      } else {
        errors.push_back(item.error().Message());
      }
      // Asks for more even after an error, so it is the walk itself that has to end; the
      // comparison below also requires exactly one error.
      return true;
    });
    EXPECT_EQ(items, c.items) << c.name;
    EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.name;
    EXPECT_EQ(f.env.fake->CallsTo(kList).size(), c.listCalls) << c.name;
  }
}

TEST(ServiceClientTest, UpdateSendsTheResetMask) {
  fixture f = start();
  auto op = createWidget(*f.widgets, "w");
  ASSERT_TRUE(op.ok());
  w::UpdateWidgetRequest update;
  update.mutable_metadata()->set_id((*op)->ResourceID());
  update.mutable_spec()->set_color("blue");

  // The hook is registered globally, not on this client. It gets the request about to be sent and
  // returns the context to send it with, here with the mask added as metadata.
  RegisterResetMaskHook([](const Context& ctx, const google::protobuf::Message& request) -> Result<Context> {
    EXPECT_EQ(request.GetDescriptor()->name(), "UpdateWidgetRequest");
    return metadata::SetOutgoing(ctx, "X-ResetMask", "spec.tags");
  });
  auto updated = f.widgets->Update(Context::Background(), update);
  // Cleared before the first assertion that could leave the test early, so the hook cannot leak
  // into other tests. The refused update below also depends on its absence.
  RegisterResetMaskHook(nullptr);
  ASSERT_TRUE(updated.ok()) << updated.error().Message();
  const auto calls = f.env.fake->CallsTo(kUpdate);
  ASSERT_EQ(calls.size(), 1u);
  // Looked up in lower case although it was set as X-ResetMask: gRPC metadata keys travel in lower
  // case.
  EXPECT_EQ(calls[0].Value("x-resetmask"), "spec.tags");
  EXPECT_EQ(calls[0].requestJSON.find("project-e00parent"), std::string::npos) << "updates fill no parent";
  EXPECT_TRUE(f.env.fake->CallsTo(kCreate)[0].Values("x-resetmask").empty()) << "only updates carry it";

  // With no hook registered the update fails in the client. The call count staying at 1 shows that
  // nothing was sent, so an update cannot go out without its mask.
  auto refused = f.widgets->Update(Context::Background(), update);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().Message(), "reset mask: no reset-mask builder is registered");
  EXPECT_EQ(f.env.fake->CallsTo(kUpdate).size(), 1u);
}

TEST(ServiceClientTest, ClientOnAnSDKWithoutParentIDs) {
  fixture f = start();
  // Only resolving and dialing: the client works but fills nothing.
  class bare : public iface::SDK {
   public:
    // Shares ownership of the real SDK and forwards to it, so both clients in this test reach the
    // same fake.
    explicit bare(std::shared_ptr<sdk::SDK> inner) : inner_(std::move(inner)) {}
    Error Close() override { return inner_->Close(); }
    Result<std::shared_ptr<conn::ClientConn>> Dial(const Context& ctx, const conn::Address& a) override {
      return inner_->Dial(ctx, a);
    }
    Result<conn::Address> Resolve(const Context& ctx, const conn::ServiceID& id) override {
      return inner_->Resolve(ctx, id);
    }

   private:
    std::shared_ptr<sdk::SDK> inner_;
  };
  WidgetService widgets(std::make_shared<bare>(f.env.sdk));
  // One request serves both calls, and the order matters: the bare client must leave parent_id
  // empty first, because the full client then fills it in place.
  w::ListWidgetsRequest req;
  ASSERT_TRUE(widgets.List(Context::Background(), req).ok());
  EXPECT_TRUE(req.parent_id().empty());
  ASSERT_TRUE(f.widgets->List(Context::Background(), req).ok());
  EXPECT_EQ(req.parent_id(), "project-e00parent");
}

}  // namespace
}  // namespace tarvix::services::client_test
