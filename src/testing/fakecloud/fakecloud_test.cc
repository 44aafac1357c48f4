/*
 * Drives a running fake cloud over TLS with the test client and a widget service, checking the
 * generic resource, list and operation behavior, then faults, refused methods, handlers and the
 * journal. The fixture starts a server per test, so resources, faults and recorded calls do not
 * pass from one test to the next, but they do pass between the rows of a table within a test. Rows
 * that would collide therefore take their own parent or name, or clear the faults first.
 */
#include "testing/fakecloud/fakecloud.h"

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <grpcpp/channel.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "google/rpc/status.pb.h"
#include "tarvix/common/v1/error.pb.h"
#include "tarvix/common/v1/operation_service.pb.h"
#include "tarvix/common/v1/warning.pb.h"
#include "tarvix/fakecloudtest/v1/widget_service.pb.h"
#include "testing/fakecloud/client.h"
#include "testing/fakecloud/store.h"

namespace tarvix::fakecloud {
namespace {

namespace v1 = tarvix::common::v1;
namespace w = tarvix::fakecloudtest::v1;

const std::string kWidgets = "/tarvix.fakecloudtest.v1.WidgetService/";
const std::string kOperations = "/tarvix.common.v1.OperationService/";

template <class T>
T Parse(const UnaryReply& reply) {
  // Does not look at the status: a failed call has an empty response, which parses into a message
  // of defaults, so the mistake shows in later checks of its fields. EXPECT is used because
  // gtest's ASSERT macros need a function returning void.
  T m;
  EXPECT_TRUE(m.ParseFromString(reply.response));
  return m;
}

class FakeCloudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Default options, so TLS is on. A failed ASSERT here makes gtest skip the test body, which
    // would otherwise use a null fake_.
    auto started = FakeCloud::Start();
    ASSERT_TRUE(started.ok()) << started.error().Message();
    fake_ = std::move(started).value();
    channel_ = NewChannel(*fake_);
  }

  UnaryReply Invoke(const std::string& method, const google::protobuf::Message& request, CallOptions options = {}) {
    return CallUnary(channel_, method, request, options);
  }

  // Creates a widget and returns its ID.
  std::string CreateWidget(const std::string& parent, const std::string& name, const std::string& color) {
    w::CreateWidgetRequest req;
    req.mutable_metadata()->set_parent_id(parent);
    req.mutable_metadata()->set_name(name);
    req.mutable_spec()->set_color(color);
    UnaryReply reply = Invoke(kWidgets + "Create", req);
    EXPECT_TRUE(reply.status.ok()) << reply.status.error_message();
    // The create call answers with an operation; the widget's ID is its resource_id. If the call
    // failed, the ID returned is empty.
    return Parse<v1::Operation>(reply).resource_id();
  }

  // Declared before channel_, so the fixture drops its channel before the server shuts down.
  std::unique_ptr<FakeCloud> fake_;
  std::shared_ptr<grpc::Channel> channel_;
};

// Follows one widget from create to delete. No operation behavior is set, so operations finish at
// once and each read sees the step before it without polling.
TEST_F(FakeCloudTest, ResourceLifecycle) {
  const std::string id = CreateWidget("project-e00p", "w1", "red");
  ASSERT_TRUE(id.starts_with("fakecloudtestwidget-e00")) << id;

  w::GetWidgetRequest get;
  get.set_id(id);
  w::Widget widget = Parse<w::Widget>(Invoke(kWidgets + "Get", get));
  EXPECT_EQ(widget.metadata().id(), id);
  EXPECT_EQ(widget.metadata().parent_id(), "project-e00p");
  EXPECT_EQ(widget.metadata().resource_version(), 1);
  EXPECT_TRUE(widget.metadata().has_created_at());
  EXPECT_EQ(widget.spec().color(), "red");

  v1::GetByNameRequest byName;
  byName.set_parent_id("project-e00p");
  byName.set_name("w1");
  EXPECT_EQ(Parse<w::Widget>(Invoke(kWidgets + "GetByName", byName)).metadata().id(), id);

  // Leaves parent_id out; the reads below expect the old parent to survive the update and the
  // version to go from 1 to 2.
  w::UpdateWidgetRequest update;
  update.mutable_metadata()->set_id(id);
  update.mutable_metadata()->set_name("w1-renamed");
  update.mutable_spec()->set_color("blue");
  v1::Operation updateOp = Parse<v1::Operation>(Invoke(kWidgets + "Update", update));
  EXPECT_EQ(updateOp.resource_id(), id);
  EXPECT_TRUE(updateOp.has_status());
  widget = Parse<w::Widget>(Invoke(kWidgets + "Get", get));
  EXPECT_EQ(widget.metadata().name(), "w1-renamed");
  EXPECT_EQ(widget.metadata().parent_id(), "project-e00p");
  EXPECT_EQ(widget.metadata().resource_version(), 2);
  EXPECT_EQ(widget.spec().color(), "blue");

  w::DeleteWidgetRequest del;
  del.set_id(id);
  EXPECT_TRUE(Invoke(kWidgets + "Delete", del).status.ok());
  UnaryReply gone = Invoke(kWidgets + "Get", get);
  EXPECT_EQ(gone.status.error_code(), grpc::StatusCode::NOT_FOUND);
  // The typed error is nested: the gRPC error details hold a serialized google.rpc.Status, whose
  // one Any holds the ServiceError. Each ASSERT guards the step that reads from its result.
  google::rpc::Status details;
  ASSERT_TRUE(details.ParseFromString(gone.status.error_details()));
  ASSERT_EQ(details.details_size(), 1);
  v1::ServiceError serviceError;
  ASSERT_TRUE(details.details(0).UnpackTo(&serviceError));
  EXPECT_EQ(serviceError.resource_not_found().resource_id(), id);
}

// An update merges what its request sets into the resource and clears what
// its reset mask names and the request leaves unset; nothing else changes.
TEST_F(FakeCloudTest, UpdateMergesUnderTheResetMask) {
  struct Case {
    std::string name;
    std::string request;  // text format of the update's metadata and spec; the ID is added
    std::string resetMask;
    std::string want;  // text format of the resource's metadata name and labels, and its spec
    grpc::StatusCode code = grpc::StatusCode::OK;
  };
  // Parses as the create request and as the expected widget alike, since both have metadata and
  // spec; the rows that change nothing use it as want.
  const std::string start = R"(metadata { name: "w1" labels { key: "a" value: "1" } } spec { color: "red" size: 5 tags: "x" })";
  // The label map is replaced as a whole: row one sends b=2 and a=1 is gone. The mask matters for
  // unset fields: "spec.(size,tags)" with color alone set clears both, while "spec.size" with size
  // 7 sent stores 7 and keeps the rest. Empty labels are cleared because the mask names them.
  const std::vector<Case> cases = {
      {"labels only: the name and the spec stay", R"(metadata { labels { key: "b" value: "2" } })", "",
       R"(metadata { name: "w1" labels { key: "b" value: "2" } } spec { color: "red" size: 5 tags: "x" })"},
      {"one spec field", R"(spec { color: "blue" })", "",
       R"(metadata { name: "w1" labels { key: "a" value: "1" } } spec { color: "blue" size: 5 tags: "x" })"},
      {"masked and unset: cleared", R"(spec { color: "blue" })", "spec.(size,tags)",
       R"(metadata { name: "w1" labels { key: "a" value: "1" } } spec { color: "blue" })"},
      {"masked and set: the request's value", R"(spec { size: 7 })", "spec.size",
       R"(metadata { name: "w1" labels { key: "a" value: "1" } } spec { color: "red" size: 7 tags: "x" })"},
      {"empty labels masked", "", "metadata.labels", R"(metadata { name: "w1" } spec { color: "red" size: 5 tags: "x" })"},
      {"the place stays", R"(metadata { parent_id: "project-e00elsewhere" })", "metadata.parent_id", start},
      {"a bad mask is refused", R"(spec { color: "blue" })", "spec.(", start, grpc::StatusCode::INVALID_ARGUMENT},
  };
  // c must stay a reference: its distance from cases.data() is the row number that makes the
  // parent, project-e00case0 for the first row.
  for (const Case& c : cases) {
    w::CreateWidgetRequest create;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(start, &create)) << c.name;
    // Names are unique per parent: each case has a parent of its own.
    const std::string parent = "project-e00case" + std::to_string(&c - cases.data());
    create.mutable_metadata()->set_parent_id(parent);
    UnaryReply created = Invoke(kWidgets + "Create", create);
    ASSERT_TRUE(created.status.ok()) << c.name;
    const std::string id = Parse<v1::Operation>(created).resource_id();

    w::UpdateWidgetRequest update;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.request, &update)) << c.name;
    update.mutable_metadata()->set_id(id);
    CallOptions options;
    // Sent as request metadata, not in the message; Handle picks the key out of the call and
    // passes its value to the store. Rows without a mask send it empty.
    options.metadata = {{"x-resetmask", c.resetMask}};
    UnaryReply reply = Invoke(kWidgets + "Update", update, options);
    EXPECT_EQ(reply.status.error_code(), c.code) << c.name << ": " << reply.status.error_message();

    // Read straight from the store, so the result does not depend on the Get method.
    auto stored = fake_->State().Resource(id);
    ASSERT_NE(stored, nullptr) << c.name;
    auto& widget = dynamic_cast<w::Widget&>(*stored);
    EXPECT_EQ(widget.metadata().id(), id) << c.name;
    EXPECT_EQ(widget.metadata().parent_id(), parent) << c.name;
    EXPECT_TRUE(widget.metadata().has_created_at()) << c.name;
    // An accepted update raises the version even if it changes nothing, as in "the place stays";
    // the refused mask leaves it at 1.
    EXPECT_EQ(widget.metadata().resource_version(), c.code == grpc::StatusCode::OK ? 2 : 1) << c.name;
    w::Widget want;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.want, &want)) << c.name;
    // A copy with the name, labels and spec alone: ID, parent, creation time and version are
    // absent from want and would break the comparison, so they are checked above.
    w::Widget got;
    got.mutable_metadata()->set_name(widget.metadata().name());
    *got.mutable_metadata()->mutable_labels() = widget.metadata().labels();
    *got.mutable_spec() = widget.spec();
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(want, got))
        << c.name << ": got " << got.ShortDebugString();
  }
}

TEST_F(FakeCloudTest, CreateRefusesDuplicateNames) {
  const std::string id = CreateWidget("project-e00p", "same", "red");
  w::CreateWidgetRequest req;
  req.mutable_metadata()->set_parent_id("project-e00p");
  req.mutable_metadata()->set_name("same");
  UnaryReply reply = Invoke(kWidgets + "Create", req);
  EXPECT_EQ(reply.status.error_code(), grpc::StatusCode::ALREADY_EXISTS);
  // Another parent may use the name.
  req.mutable_metadata()->set_parent_id("project-e00q");
  EXPECT_TRUE(Invoke(kWidgets + "Create", req).status.ok());
  // Two, not three: the refused create stored nothing. The first widget is expected in front, so
  // the IDs come in order of creation here.
  EXPECT_EQ(fake_->State().ResourceIDs("tarvix.fakecloudtest.v1.Widget").size(), 2u);
  EXPECT_EQ(fake_->State().ResourceIDs("tarvix.fakecloudtest.v1.Widget").front(), id);
}

TEST_F(FakeCloudTest, ListPages) {
  std::vector<std::string> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(CreateWidget("project-e00p", "w" + std::to_string(i), "red"));
  const std::string other = CreateWidget("project-e00other", "elsewhere", "red");

  struct Case {
    std::string name;
    std::string parent;
    int pageSize;
    std::string token;
    std::vector<std::string> want;
    std::string nextToken;
    grpc::StatusCode code = grpc::StatusCode::OK;
  };
  // The token carries the offset of the next item. Five widgets at size 2 give offsets 0, 2 and 4;
  // the page at 4 holds one and ends without a token. "exact fit" reaches the end with a full page
  // and must not offer an empty page after it. Size 0 means a default, here large enough for five.
  const std::vector<Case> cases = {
      {"first page", "project-e00p", 2, "", {ids[0], ids[1]}, "offset-2"},
      {"middle page", "project-e00p", 2, "offset-2", {ids[2], ids[3]}, "offset-4"},
      {"last page", "project-e00p", 2, "offset-4", {ids[4]}, ""},
      {"default size", "project-e00p", 0, "", ids, ""},
      {"exact fit", "project-e00p", 5, "", ids, ""},
      {"other parent", "project-e00other", 10, "", {other}, ""},
      {"unknown parent", "project-e00none", 10, "", {}, ""},
      {"bad token", "project-e00p", 2, "bogus", {}, "", grpc::StatusCode::INVALID_ARGUMENT},
      {"token past the end", "project-e00p", 2, "offset-99", {}, "", grpc::StatusCode::INVALID_ARGUMENT},
      {"negative size", "project-e00p", -1, "", {}, "", grpc::StatusCode::INVALID_ARGUMENT},
  };
  for (const Case& c : cases) {
    w::ListWidgetsRequest req;
    req.set_parent_id(c.parent);
    req.set_page_size(c.pageSize);
    req.set_page_token(c.token);
    UnaryReply reply = Invoke(kWidgets + "List", req);
    ASSERT_EQ(reply.status.error_code(), c.code) << c.name << ": " << reply.status.error_message();
    if (c.code != grpc::StatusCode::OK) continue;
    auto resp = Parse<w::ListWidgetsResponse>(reply);
    std::vector<std::string> got;
    for (const auto& item : resp.items()) got.push_back(item.metadata().id());
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_EQ(resp.next_page_token(), c.nextToken) << c.name;
  }
}

TEST_F(FakeCloudTest, OperationsFinishAfterPolls) {
  struct Case {
    std::string name;
    OperationBehavior behavior;
    int runningReads;  // reads through the operation service that see it running
    grpc::StatusCode finalCode;
    bool resourceCreated;
  };
  auto quota = std::make_shared<v1::ServiceError>();
  quota->mutable_quota_failure()->add_violations()->set_quota("widgets");
  // With pollsBeforeDone 2 the create's answer is still running, reads one and two too, and read
  // three finds it done. In the last row read one is running and read two ends with the error and
  // its one detail.
  const std::vector<Case> cases = {
      {"at once", {}, 0, grpc::StatusCode::OK, true},
      {"after two polls", {.pollsBeforeDone = 2}, 2, grpc::StatusCode::OK, true},
      {"fails after a poll",
       {.pollsBeforeDone = 1, .code = grpc::StatusCode::RESOURCE_EXHAUSTED, .message = "no quota", .details = {quota}},
       1, grpc::StatusCode::RESOURCE_EXHAUSTED, false},
  };
  for (const Case& c : cases) {
    // Set by dotted name and called by path: MethodPath makes them the same key. Each row replaces
    // the behavior of the row before.
    fake_->SetOperationBehavior("tarvix.fakecloudtest.v1.WidgetService.Create", c.behavior);
    w::CreateWidgetRequest req;
    req.mutable_metadata()->set_parent_id("project-e00p");
    req.mutable_metadata()->set_name(c.name);
    auto op = Parse<v1::Operation>(Invoke(kWidgets + "Create", req));
    EXPECT_EQ(op.has_status(), c.runningReads == 0) << c.name;
    EXPECT_EQ(op.request().type_url(), "type.googleapis.com/tarvix.fakecloudtest.v1.CreateWidgetRequest") << c.name;

    v1::GetOperationRequest get;
    get.set_id(op.id());
    for (int i = 0; i < c.runningReads; ++i) {
      auto polled = Parse<v1::Operation>(Invoke(kOperations + "Get", get));
      EXPECT_FALSE(polled.has_status()) << c.name << " read " << i;
      EXPECT_FALSE(polled.has_finished_at()) << c.name << " read " << i;
    }
    auto done = Parse<v1::Operation>(Invoke(kOperations + "Get", get));
    ASSERT_TRUE(done.has_status()) << c.name;
    EXPECT_TRUE(done.has_finished_at()) << c.name;
    EXPECT_EQ(done.status().code(), static_cast<int>(c.finalCode)) << c.name;
    EXPECT_EQ(done.status().details_size(), c.finalCode == grpc::StatusCode::OK ? 0 : 1) << c.name;
    EXPECT_EQ(fake_->State().Resource(op.resource_id()) != nullptr, c.resourceCreated) << c.name;
  }

  // The operations of one resource are listed by the operation service.
  fake_->SetOperationBehavior("tarvix.fakecloudtest.v1.WidgetService.Create", {});
  // Relies on the default behavior restored above; under the last row's behavior the create would
  // end in an error and leave no widget to start.
  const std::string id = CreateWidget("project-e00p", "listed", "red");
  w::StartWidgetRequest start;
  start.set_id(id);
  ASSERT_TRUE(Invoke(kWidgets + "Start", start).status.ok());
  v1::ListOperationsRequest list;
  list.set_resource_id(id);
  auto ops = Parse<v1::ListOperationsResponse>(Invoke(kOperations + "List", list));
  // The create and the start, in that order, so index 1 is the start.
  ASSERT_EQ(ops.operations_size(), 2);
  EXPECT_EQ(ops.operations(1).description(), "Start Widget");

  start.set_id("fakecloudtestwidget-e00missing");
  EXPECT_EQ(Invoke(kWidgets + "Start", start).status.error_code(), grpc::StatusCode::NOT_FOUND);
  v1::GetOperationRequest missing;
  missing.set_id("nooperation-e00missing");
  EXPECT_EQ(Invoke(kOperations + "Get", missing).status.error_code(), grpc::StatusCode::NOT_FOUND);
}

TEST_F(FakeCloudTest, Faults) {
  auto serviceError = std::make_shared<v1::ServiceError>();
  serviceError->set_service("fakecloudtest");
  serviceError->mutable_quota_failure()->add_violations()->set_quota("widgets");
  v1::Warnings warnings;
  warnings.add_warnings()->set_summary("careful");

  struct Case {
    std::string name;
    std::string faultMethod;
    Fault fault;
    // The outcomes of consecutive calls of Ping.
    std::vector<grpc::StatusCode> codes;
    std::string requestID;     // expected in the initial metadata of the first call
    bool warningsTrailer = false;
    bool details = false;
  };
  // A row that leaves times unset is expected to keep failing, so the first one refuses both
  // calls. With times 2 the third call succeeds. A fault with code OK changes no result but adds
  // its metadata and trailers. The 30-second delay outlasts the 200 ms deadline of the first call,
  // and as times is 1 the second call is not held up. The last row's fault is queued for Get, so
  // Ping does not take it.
  const std::vector<Case> cases = {
      {"status with details", "tarvix.fakecloudtest.v1.WidgetService.Ping",
       {.code = grpc::StatusCode::RESOURCE_EXHAUSTED, .message = "quota", .details = {serviceError}},
       {grpc::StatusCode::RESOURCE_EXHAUSTED, grpc::StatusCode::RESOURCE_EXHAUSTED}, "", false, true},
      {"fail twice then succeed", kWidgets + "Ping",
       {.code = grpc::StatusCode::UNAVAILABLE, .message = "down", .times = 2},
       {grpc::StatusCode::UNAVAILABLE, grpc::StatusCode::UNAVAILABLE, grpc::StatusCode::OK}},
      {"request ID on a failure", kWidgets + "Ping",
       {.code = grpc::StatusCode::NOT_FOUND, .initialMetadata = {{"x-request-id", "req-1"}, {"x-trace-id", "t-1"}}},
       {grpc::StatusCode::NOT_FOUND}, "req-1"},
      {"request ID and warnings on a success", kWidgets + "Ping",
       {.initialMetadata = {{"x-request-id", "req-2"}},
        .trailingMetadata = {{kWarningsTrailer, warnings.SerializeAsString()}},
        .times = 1},
       {grpc::StatusCode::OK, grpc::StatusCode::OK}, "req-2", true},
      {"every method", "*", {.code = grpc::StatusCode::INTERNAL, .times = 1},
       {grpc::StatusCode::INTERNAL, grpc::StatusCode::OK}},
      {"delay beyond the deadline", kWidgets + "Ping",
       {.delay = std::chrono::milliseconds(30000), .times = 1},
       {grpc::StatusCode::DEADLINE_EXCEEDED, grpc::StatusCode::OK}},
      {"another method is not touched", kWidgets + "Get", {.code = grpc::StatusCode::INTERNAL},
       {grpc::StatusCode::OK}},
  };
  for (const Case& c : cases) {
    // Needed because a fault without a count stays queued, and a new one for the same method would
    // wait behind it.
    fake_->ClearFaults();
    fake_->InjectFault(c.faultMethod, c.fault);
    for (std::size_t i = 0; i < c.codes.size(); ++i) {
      w::PingRequest ping;
      CallOptions options;
      // Without this line the call would still fail, but after the client's default 10 seconds, as
      // the delay is 30.
      if (c.name == "delay beyond the deadline" && i == 0) options.timeout = std::chrono::milliseconds(200);
      UnaryReply reply = Invoke(kWidgets + "Ping", ping, options);
      EXPECT_EQ(reply.status.error_code(), c.codes[i]) << c.name << " call " << i;
      if (i != 0) continue;
      EXPECT_EQ(reply.Initial("x-request-id"), c.requestID) << c.name;
      if (c.warningsTrailer) {
        v1::Warnings got;
        ASSERT_TRUE(got.ParseFromString(reply.Trailing(kWarningsTrailer))) << c.name;
        ASSERT_EQ(got.warnings_size(), 1) << c.name;
        EXPECT_EQ(got.warnings(0).summary(), "careful") << c.name;
      }
      if (c.details) {
        google::rpc::Status st;
        ASSERT_TRUE(st.ParseFromString(reply.status.error_details())) << c.name;
        // The code travels twice, in the gRPC status and in the packed google.rpc.Status, and both
        // must agree.
        EXPECT_EQ(st.code(), static_cast<int>(c.codes[i])) << c.name;
        v1::ServiceError got;
        ASSERT_EQ(st.details_size(), 1) << c.name;
        ASSERT_TRUE(st.details(0).UnpackTo(&got)) << c.name;
        EXPECT_EQ(got.quota_failure().violations(0).quota(), "widgets") << c.name;
      }
    }
  }
}

TEST_F(FakeCloudTest, UnservedMethods) {
  struct Case {
    std::string name;
    std::string method;
    grpc::StatusCode code;
    std::string message;
  };
  // Both rows give UNIMPLEMENTED, so the message is what tells the two refusals apart.
  const std::vector<Case> cases = {
      {"unknown service", "/tarvix.nothing.v1.NoService/Get", grpc::StatusCode::UNIMPLEMENTED,
       "unknown method /tarvix.nothing.v1.NoService/Get"},
      {"streaming method", kWidgets + "Watch", grpc::StatusCode::UNIMPLEMENTED,
       "the fake cloud serves unary methods only"},
  };
  for (const Case& c : cases) {
    // An empty body is enough: Handle refuses unknown and streaming methods before it looks at
    // whether the request decoded.
    UnaryReply reply = CallUnary(channel_, c.method, std::string());
    EXPECT_EQ(reply.status.error_code(), c.code) << c.name;
    EXPECT_EQ(reply.status.error_message(), c.message) << c.name;
  }
  // A method of no particular shape answers an empty response.
  w::PingRequest ping;
  // Set so that a server echoing the request would be noticed; a response with no field set
  // serializes to zero bytes.
  ping.set_text("hello");
  UnaryReply reply = Invoke(kWidgets + "Ping", ping);
  ASSERT_TRUE(reply.status.ok());
  EXPECT_EQ(reply.response, "");
}

TEST_F(FakeCloudTest, HandlerAndJournal) {
  fake_->SetHandler("tarvix.fakecloudtest.v1.WidgetService.Ping",
                    [](const google::protobuf::Message& request, google::protobuf::Message& response) {
                      // The static casts hold because Handle builds both messages from the
                      // descriptor of the called method, here Ping.
                      const auto& ping = static_cast<const w::PingRequest&>(request);
                      static_cast<w::PingResponse&>(response).set_text("pong " + ping.text());
                      return grpc::Status::OK;
                    });
  w::PingRequest ping;
  ping.set_text("one");
  CallOptions options;
  options.metadata = {{"x-idempotency-key", "k-1"}, {"x-tarvix-cli-command", "widget.ping"}};
  UnaryReply reply = Invoke(kWidgets + "Ping", ping, options);
  ASSERT_TRUE(reply.status.ok()) << reply.status.error_message();
  EXPECT_EQ(Parse<w::PingResponse>(reply).text(), "pong one");

  w::GetWidgetRequest get;
  // The reply is not checked: the call is made to show that a method without a handler is
  // journaled too.
  get.set_id("fakecloudtestwidget-e00missing");
  Invoke(kWidgets + "Get", get);

  std::vector<Call> calls = fake_->Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].method, kWidgets + "Ping");
  EXPECT_EQ(calls[0].requestJSON, R"({"text":"one"})");
  EXPECT_EQ(calls[0].Value("x-idempotency-key"), "k-1");
  EXPECT_EQ(calls[0].Value("x-tarvix-cli-command"), "widget.ping");
  // No authority is set on the channel, so gRPC sends the target address.
  EXPECT_EQ(calls[0].authority, fake_->Address());
  EXPECT_EQ(calls[1].requestJSON, R"({"id":"fakecloudtestwidget-e00missing"})");
  EXPECT_EQ(fake_->CallsTo("tarvix.fakecloudtest.v1.WidgetService.Get").size(), 1u);
  fake_->ClearJournal();
  EXPECT_TRUE(fake_->Calls().empty());
}

// No fixture, as MethodPath needs no server. Three spellings lead to one form of path, and "*"
// must pass unchanged since TakeFault looks it up as is.
TEST(MethodPath, Forms) {
  struct Case {
    std::string in, want;
  };
  const std::vector<Case> cases = {
      {"/a.b.Svc/Get", "/a.b.Svc/Get"},
      {"a.b.Svc/Get", "/a.b.Svc/Get"},
      {"a.b.Svc.Get", "/a.b.Svc/Get"},
      {"*", "*"},
  };
  for (const Case& c : cases) EXPECT_EQ(MethodPath(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace tarvix::fakecloud
