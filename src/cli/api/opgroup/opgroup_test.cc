/*
 * Runs the get, list and wait commands of an operation group against a fake cloud and checks what
 * they print, which errors they return and which calls reach the operation service. The fixture
 * makes operations by calling the widget service directly, then runs the commands over the same
 * SDK, so the fake knows the IDs it collected. The wait function and the output format are
 * process-wide: a test sets them before running commands and clears them afterwards.
 */
#include "cli/api/opgroup/opgroup.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/core/deps.h"
#include "cli/errors/kinds.h"
#include "cli/api/opending/testing_env.h"
#include "cli/api/opending/wait.h"
#include "cli/globalflags/globalflags.h"
#include "cli/output/format/outputformat.h"
#include "tarvix/common/v1/operation_service.pb.h"
#include "tarvix/fakecloudtest/v1/widget_service.pb.h"

namespace tarvix::opgroup {
namespace {

namespace w = fakecloudtest::v1;
using opending::testing::kWidgetService;

// The fake keys its behaviours, handlers and call journal by these same paths, so a method must be
// spelled alike in the call and in the check.
constexpr char kCreate[] = "/tarvix.fakecloudtest.v1.WidgetService/Create";
constexpr char kDelete[] = "/tarvix.fakecloudtest.v1.WidgetService/Delete";
constexpr char kGetOperation[] = "/tarvix.common.v1.OperationService/Get";
constexpr char kListOperations[] = "/tarvix.common.v1.OperationService/List";

const google::protobuf::ServiceDescriptor& widgetService() {
  return *google::protobuf::DescriptorPool::generated_pool()->FindServiceByName(kWidgetService);
}

struct Env {
  sdk::testing::FakeCloudSDK cloud;
  std::unique_ptr<services::ServiceClient> client;

  Env() {
    auto started = sdk::testing::StartFakeCloudSDK(";no-tls-verify");
    EXPECT_TRUE(started.ok()) << started.error().Message();
    cloud = std::move(*started);
    client = std::make_unique<services::ServiceClient>(cloud.sdk, kWidgetService);
  }

  // Success here means only that the call was accepted: an operation set up to fail still comes
  // back non-null and carries the failure itself. Null means the call failed, which is already
  // recorded as a test failure, so callers check before using the result.
  std::shared_ptr<operations::Operation> create(const std::string& name) {
    w::CreateWidgetRequest req;
    req.mutable_metadata()->set_name(name);
    req.mutable_metadata()->set_parent_id("project-e00parent");
    req.mutable_spec()->set_color("red");
    auto op = client->InvokeOperation(Context::Background(), kCreate, req);
    EXPECT_TRUE(op.ok()) << op.error().Message();
    return op.ok() ? *op : nullptr;
  }

  std::shared_ptr<operations::Operation> remove(const std::string& id) {
    w::DeleteWidgetRequest req;
    req.set_id(id);
    auto op = client->InvokeOperation(Context::Background(), kDelete, req);
    EXPECT_TRUE(op.ok()) << op.error().Message();
    return op.ok() ? *op : nullptr;
  }

  // tarvix operation <args...> with the fake's SDK in the dependency bundle.
  opending::testing::CommandRun run(const command::Args& args) {
    // A new group is built for each run, so flags parsed by one case cannot show up in the next.
    return opending::testing::RunUnderRoot(NewOperationGroup(widgetService().full_name()), args, cloud.sdk);
  }
};

void setFormat(const std::string& text) {
  auto format = std::make_shared<cli::OutputFormat>();
  ASSERT_FALSE(format->Set(text));
  cli::GlobalFlags().Format = format;
}

TEST(OperationGroupTest, GetAndWait) {
  // Replaces how wait polls with the quick test timings, so a running operation finishes without
  // long real delays.
  opending::SetWaitFunc([](const Context& ctx, command::Command&, std::shared_ptr<operations::Operation> op, bool) {
    return operations::WaitWithTiming(op, ctx, {}, opending::testing::QuickPolls());
  });
  Env env;
  auto created = env.create("box");
  ASSERT_NE(created, nullptr);
  const std::string opID = created->ID();
  // A behaviour sticks to the operations created while it is set. "slow" therefore needs two polls
  // before it is done, although the behaviour has changed again by the time it is waited on.
  env.cloud.fake->SetOperationBehavior(kCreate, {.pollsBeforeDone = 2});
  auto running = env.create("slow");
  env.cloud.fake->SetOperationBehavior(kCreate, {.code = grpc::StatusCode::FAILED_PRECONDITION, .message = "full"});
  auto failed = env.create("doomed");
  // A failed create stores nothing; the widget to delete needs a good one.
  env.cloud.fake->SetOperationBehavior(kCreate, {});
  auto doomed = env.create("gone");
  auto deleted = env.remove(doomed->ResourceID());
  ASSERT_TRUE(running && failed && deleted);

  enum Want { kOperation, kResource, kError };
  struct Case {
    std::string name;
    command::Args args;
    Want want;
    std::string wantText;  // the operation ID printed, or the error
    // False where the ID is rejected before anything is sent, as with the argument opID beside
    // --id other.
    bool wantCall = true;
  };
  const Case cases[] = {
      {"get by argument", {"operation", "get", opID}, kOperation, opID},
      {"get by flag", {"operation", "get", "--id", opID}, kOperation, opID},
      {"get by both alike", {"operation", "get", opID, "--id", opID}, kOperation, opID},
      {"get by both different", {"operation", "get", opID, "--id", "other"}, kError,
       "ids from positional arguments and from flag are different: \"" + opID + "\" and \"other\"", false},
      {"get with a document only", {"operation", "get", "{\"id\": \"x\"}"}, kError,
       "the operation ID has an invalid format", false},
      {"get with nothing", {"operation", "get"}, kError, "the operation ID is not specified", false},
      {"wait on a finished create re-reads", {"operation", "wait", opID}, kResource, ""},
      {"wait on a running create waits", {"operation", "wait", running->ID()}, kResource, ""},
      {"wait on a failed operation fails", {"operation", "wait", failed->ID()}, kError, "operation failed"},
      {"wait on a finished delete prints it", {"operation", "wait", deleted->ID()}, kOperation, deleted->ID()},
  };
  for (const auto& c : cases) {
    // Drops the calls of the setup and of earlier cases, so the check at the end of the loop sees
    // this case alone.
    env.cloud.fake->ClearJournal();
    auto r = env.run(c.args);
    switch (c.want) {
      case kOperation:
        // rfind from position 0 can match only at the very start of the output.
        ASSERT_FALSE(r.err) << c.name << ": " << r.err.Message();
        // The operation itself (its packed request may repeat the resource's
        // fields), not the resource.
        EXPECT_EQ(r.out.rfind("id: " + c.wantText + "\n", 0), 0u) << c.name << ": " << r.out;
        break;
      case kResource:
        ASSERT_FALSE(r.err) << c.name << ": " << r.err.Message();
        EXPECT_NE(r.out.find("color: red"), std::string::npos) << c.name << ": " << r.out;
        break;
      case kError:
        ASSERT_TRUE(r.err) << c.name;
        EXPECT_NE(r.err.Message().find(c.wantText), std::string::npos) << c.name << ": " << r.err.Message();
        EXPECT_EQ(errors::As<clierrors::ExtraCallError>(r.err), nullptr) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        break;
    }
    // Only whether Get was called is compared, not how often, since a wait may poll several times.
    // Waiting on the failed operation still expects a call: its ID is good and the failure is
    // learned from the service.
    EXPECT_EQ(!env.cloud.fake->CallsTo(kGetOperation).empty(), c.wantCall) << c.name;
  }
  opending::SetWaitFunc(nullptr);
}

TEST(OperationGroupTest, List) {
  Env env;
  // Three operations over one widget.
  auto first = env.create("box");
  ASSERT_NE(first, nullptr);
  const std::string widget = first->ResourceID();
  std::vector<std::string> ids = {first->ID()};
  // Start returns another operation on the same widget, where a second create would belong to a
  // new one. ids keeps creation order, which the YAML case below expects in the output.
  for (int i = 0; i < 2; ++i) {
    w::StartWidgetRequest req;
    req.set_id(widget);
    auto op = env.client->InvokeOperation(Context::Background(), "/tarvix.fakecloudtest.v1.WidgetService/Start", req);
    ASSERT_TRUE(op.ok()) << op.error().Message();
    ids.push_back((*op)->ID());
  }

  struct Case {
    std::string name;
    std::string format;
    command::Args extra;
    std::vector<std::string> wantIn;
    std::vector<std::string> wantOut;
  };
  // With three operations at one per page, the walk must join the pages and leave no
  // next_page_token in the result. In the YAML case the rejected "\n  - " is a two-space indent:
  // it does not match inside "\n    - ", because a third space stands where the dash would be.
  const Case cases[] = {
      {"all pages at size one", "yaml", {"--all", "--page-size", "1"}, {ids[0], ids[1], ids[2]}, {"next_page_token"}},
      // A plain value in block style, indented by four.
      {"ids only as yaml",
       "yaml",
       {"--all", "--ids-only"},
       {"ids:\n    - " + ids[0] + "\n    - " + ids[1] + "\n    - " + ids[2] + "\n"},
       {"resource_id", "\n  - "}},
      {"ids only as json", "json", {"--all", "--ids-only"}, {"{\"ids\":[\""}, {"resource_id"}},
      {"ids only as text", "text", {"--all", "--ids-only"}, {ids[0] + "\n"}, {"ids"}},
      {"ids only as table", "table", {"--all", "--ids-only"}, {"ID"}, {"RESOURCE"}},
  };
  for (const auto& c : cases) {
    setFormat(c.format);
    env.cloud.fake->ClearJournal();
    command::Args args = {"operation", "list", "--resource-id", widget};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    auto r = env.run(args);
    ASSERT_FALSE(r.err) << c.name << ": " << r.err.Message();
    for (const auto& s : c.wantIn) EXPECT_NE(r.out.find(s), std::string::npos) << c.name << ": " << r.out;
    for (const auto& s : c.wantOut) EXPECT_EQ(r.out.find(s), std::string::npos) << c.name << ": " << r.out;
    if (c.name == "all pages at size one") {
      auto calls = env.cloud.fake->CallsTo(kListOperations);
      // Three operations at one per page need at least three calls; a further call that returns an
      // empty last page is allowed too.
      EXPECT_GE(calls.size(), 3u) << c.name;
      for (const auto& call : calls) {
        auto j = nlohmann::json::parse(call.requestJSON, nullptr, false);
        const auto& size = j["page_size"];
        // Protobuf's JSON form writes 64-bit integers as strings and 32-bit ones as numbers, so
        // "1" and 1 both pass.
        EXPECT_EQ(size.is_string() ? size.get<std::string>() : size.dump(), "1") << c.name << ": " << call.requestJSON;
      }
    }
  }
  cli::GlobalFlags().Format = nullptr;

  // A service that hands out a token it was already sent ends the walk.
  env.cloud.fake->SetHandler(kListOperations,
                             [](const google::protobuf::Message&, google::protobuf::Message& resp) {
                               // Every answer carries the same token: the first is followed, the
                               // second request sends "again" and gets "again" back, and the
                               // command fails with nothing printed.
                               static_cast<common::v1::ListOperationsResponse&>(resp).set_next_page_token("again");
                               return grpc::Status::OK;
                             });
  auto looped = env.run({"operation", "list", "--resource-id", widget, "--all"});
  ASSERT_TRUE(looped.err);
  EXPECT_EQ(looped.out, "");

  auto missing = env.run({"operation", "list"});
  ASSERT_TRUE(missing.err);
  EXPECT_NE(missing.err.Message().find("resource-id"), std::string::npos) << missing.err.Message();
}

TEST(OperationGroupTest, Shape) {
  EXPECT_EQ(GroupShort(widgetService().full_name()), "Manage operations for Widget service.");
  EXPECT_EQ(GroupShort("tarvix.applications.v1alpha1.K8sReleaseService"),
            "Manage operations for K8SRelease service.");
  // The name passes through unchanged: the letter after the 4 is already a capital, and the v
  // follows a letter, not a digit.
  EXPECT_EQ(GroupShort("tarvix.x.v1.Ipv4PoolService"), "Manage operations for Ipv4Pool service.");
  auto group = NewOperationGroup(widgetService().full_name());
  std::vector<std::string> names;
  for (const auto& c : group->Commands()) names.push_back(c->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"get", "list", "wait"}));
  EXPECT_EQ(group->annotations["tarvix_behavior"], "remove_if_no_child_commands");
}

}  // namespace
}  // namespace tarvix::opgroup
