/*
 * Checks the update run's steps against an in-process fake cloud holding one real widget, or, for
 * the reset mask steps, with no service at all. The label edits and the diff are run in the order
 * of a real update, with one CurrentResource passed through both, so the fake's journal of calls
 * shows how often the resource was read. The mask checks parse masks from text and compare the
 * outgoing header, the log messages or the marshalled mask with expected text. Nothing is sent as
 * an update: each check ends at the request, context or error that a step leaves behind.
 */
#include "cli/api/updaterun/update_run.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include "base/log/logger.h"
#include "cli/command/flags.h"
#include "cli/errors/kinds.h"
#include "cli/api/opending/service_calls.h"
#include "cli/api/opending/testing_env.h"
#include "sdk/metadata/metadata.h"
#include "sdk/proto/fieldmask/mask/parse.h"
#include "tarvix/fakecloudtest/v1/widget_service.pb.h"

namespace tarvix::updaterun {
namespace {

namespace w = fakecloudtest::v1;
using opending::testing::kWidgetService;

constexpr char kCreate[] = "/tarvix.fakecloudtest.v1.WidgetService/Create";
constexpr char kGet[] = "/tarvix.fakecloudtest.v1.WidgetService/Get";

// A fake cloud with one widget created through the client, labelled team=a; the expected labels
// below build on that label. The cloud is declared before the client, so the client, made from its
// sdk, is destroyed first. The constructor uses EXPECT because gtest's ASSERT macros return from
// the function, which a constructor does not allow.
struct Env {
  sdk::testing::FakeCloudSDK cloud;
  std::unique_ptr<services::ServiceClient> client;
  const google::protobuf::MethodDescriptor* get = nullptr;
  std::string widgetID;

  Env() {
    auto started = sdk::testing::StartFakeCloudSDK(";no-tls-verify");
    EXPECT_TRUE(started.ok()) << started.error().Message();
    cloud = std::move(*started);
    client = std::make_unique<services::ServiceClient>(cloud.sdk, kWidgetService);
    get = opending::DescribeService(
              *google::protobuf::DescriptorPool::generated_pool()->FindServiceByName(kWidgetService))
              .get;
    w::CreateWidgetRequest req;
    req.mutable_metadata()->set_name("box");
    req.mutable_metadata()->set_parent_id("project-e00parent");
    (*req.mutable_metadata()->mutable_labels())["team"] = "a";
    req.mutable_spec()->set_color("red");
    auto op = client->InvokeOperation(Context::Background(), kCreate, req);
    EXPECT_TRUE(op.ok()) << op.error().Message();
    widgetID = (*op)->ResourceID();
  }
};

// Each case gets its own Env, so every one starts from the same label and an empty count of reads.
// With {team: a} stored, adding env=prod gives both labels, and also removing team leaves {env:
// prod}. Removing an unknown key is no error and still writes the current {team: a} into the
// request.
TEST(UpdateRunTest, LabelsAndDiffShareOneRead) {
  using Labels = std::map<std::string, std::string>;
  struct Case {
    std::string name;
    std::vector<std::string> args;
    bool diff;
    std::string answer;
    Labels want;
    std::string wantErr;
  };
  const Case cases[] = {
      {"add keeps the current labels", {"--labels-add", "env=prod"}, false, "", {{"team", "a"}, {"env", "prod"}}, ""},
      {"add replaces a key", {"--labels-add", "team=b"}, false, "", {{"team", "b"}}, ""},
      {"add and remove", {"--labels-add", "env=prod", "--labels-remove", "team"}, false, "", {{"env", "prod"}}, ""},
      {"remove of a missing key keeps the labels", {"--labels-remove", "nope"}, false, "", {{"team", "a"}}, ""},
      {"add with diff agreed", {"--labels-add", "env=prod"}, true, "y\n", {{"team", "a"}, {"env", "prod"}}, ""},
      {"add with diff declined", {"--labels-add", "env=prod"}, true, "\n", {{"team", "a"}, {"env", "prod"}},
       "update cancelled"},
  };
  for (const auto& c : cases) {
    Env env;
    command::FlagSet flags("update");
    std::map<std::string, std::string> plainLabels;
    flags.StringToStringVar(&plainLabels, "labels", "", {}, "Labels.");
    LabelValues values;
    AddLabelFlags(flags, &values, "Labels associated with the resource.");
    // An Error is true when it holds a failure, so ASSERT_FALSE here and below means success.
    ASSERT_FALSE(flags.Parse(c.args)) << c.name;

    w::UpdateWidgetRequest flagsRequest;
    flagsRequest.mutable_metadata()->set_id(env.widgetID);
    w::UpdateWidgetRequest input;
    // Drops the calls made while Env was set up, so that the count at the end covers only the
    // steps under test.
    env.cloud.fake->ClearJournal();
    // Keeps a reference to the client, so env has to outlive it.
    CurrentResource current(*env.client, env.get, ResourceIDForRead(flagsRequest, input));
    ASSERT_FALSE(ApplyLabelEdits(Context::Background(), flags, values, &flagsRequest, current)) << c.name;
    Labels got(flagsRequest.metadata().labels().begin(), flagsRequest.metadata().labels().end());
    EXPECT_EQ(got, c.want) << c.name;
    if (c.diff) {
      opending::testing::TestCommand tc(c.answer);
      // The mask header is put on by hand, naming the labels as reset, in place of
      // AttachPatchResetMask.
      Error err = ConfirmDiff(metadata::AppendOutgoing(Context::Background(), "x-resetmask", "metadata.labels"),
                              *tc.cmd, current, flagsRequest);
      // Agreement gives a nil error, whose message is empty. A bare newline takes the default
      // answer, no, yet the diff must have been printed in both cases, as it comes before the
      // question.
      EXPECT_EQ(err.Message(), c.wantErr) << c.name;
      EXPECT_NE(tc.out->str().find("+    env: prod"), std::string::npos) << c.name << ": " << tc.out->str();
    }
    // Without a diff the label edit alone makes the read; with one, the diff must reuse what the
    // edit fetched, or the count would be 2.
    EXPECT_EQ(env.cloud.fake->CallsTo(kGet).size(), 1u) << c.name << ": one read";
  }
}

TEST(UpdateRunTest, ReadByTheDocumentsIDAndFailures) {
  Env env;
  struct Case {
    std::string name;
    std::string flagsID, inputID;
    std::string wantID;
  };
  const Case cases[] = {
      {"flags win", "widget-a", "widget-b", "widget-a"},
      {"document alone", "", "widget-b", "widget-b"},
      {"none", "", "", ""},
  };
  for (const auto& c : cases) {
    w::UpdateWidgetRequest flagsRequest, input;
    if (!c.flagsID.empty()) flagsRequest.mutable_metadata()->set_id(c.flagsID);
    if (!c.inputID.empty()) input.mutable_metadata()->set_id(c.inputID);
    EXPECT_EQ(ResourceIDForRead(flagsRequest, input), c.wantID) << c.name;
  }

  // A request without an ID shows nothing and reads nothing; a failed read
  // is an extra call, kept for every later need.
  opending::testing::TestCommand tc;
  CurrentResource missing(*env.client, env.get, "widget-e00missing");
  w::UpdateWidgetRequest noID;
  env.cloud.fake->ClearJournal();
  // Returns before the reader is touched, so the next call is still the first to use it.
  EXPECT_FALSE(ConfirmDiff(Context::Background(), *tc.cmd, missing, noID));
  EXPECT_TRUE(env.cloud.fake->CallsTo(kGet).empty());
  w::UpdateWidgetRequest withID;
  withID.mutable_metadata()->set_id("widget-e00missing");
  Error first = ConfirmDiff(Context::Background(), *tc.cmd, missing, withID);
  Error second = ConfirmDiff(Context::Background(), *tc.cmd, missing, withID);
  EXPECT_NE(errors::As<clierrors::ExtraCallError>(first), nullptr) << first.Message();
  // The second error is the kept one, not the result of a new attempt: the journal holds a single
  // Get although both calls needed the resource.
  EXPECT_EQ(first, second);
  EXPECT_EQ(env.cloud.fake->CallsTo(kGet).size(), 1u);
}

TEST(UpdateRunTest, PatchResetMaskHeader) {
  struct Case {
    std::string name;
    flags::UpdateMode mode;
    std::string reset, input;
    // Unset means no header at all, while an empty string means a header that is present with an
    // empty value.
    std::optional<std::string> wantHeader;
  };
  const Case cases[] = {
      {"patch with nothing sends an empty mask", "patch", "", "", ""},
      {"patch merges the document's fields", "patch", "spec.size", "metadata.name", "metadata.name,spec.size"},
      {"full attaches nothing", "full", "spec.size", "metadata.name", std::nullopt},
  };
  for (const auto& c : cases) {
    // Parsed anew for each case, since the call below merges the input mask into the reset mask in
    // place.
    auto reset = mask::Parse(c.reset);
    auto input = mask::Parse(c.input);
    ASSERT_TRUE(reset.ok() && input.ok()) << c.name;
    auto handler = std::make_shared<opending::testing::RecordingHandler>();
    log::Logger logger(handler);
    auto ctx = AttachPatchResetMask(Context::Background(), c.mode, **reset, input->get(), logger);
    ASSERT_TRUE(ctx.ok()) << c.name << ": " << ctx.error().Message();
    auto values = metadata::Get(metadata::OutgoingFromContext(*ctx), "x-resetmask");
    if (c.wantHeader) {
      // Comparing the whole list also proves that the header was appended once, with both masks
      // joined into one value.
      EXPECT_EQ(values, std::vector<std::string>{*c.wantHeader}) << c.name;
      EXPECT_EQ(handler->Messages(), std::vector<std::string>{"Reset mask added"}) << c.name;
    } else {
      EXPECT_TRUE(values.empty()) << c.name;
      EXPECT_TRUE(handler->Messages().empty()) << c.name;
    }
  }
}

// What validate-only mode checks of an update: the fields the request sets
// and what its reset mask names, in patch mode the flags' and the
// document's, in full mode every field the request leaves empty.
TEST(UpdateRunTest, ChangedByUpdate) {
  struct Case {
    std::string name;
    flags::UpdateMode mode;
    std::string request;  // text format of an UpdateWidgetRequest
    std::string reset, input;
    // Marshalled form: siblings are grouped in parentheses and sorted by name, so spec.size and
    // spec.tags read spec.(size,tags). In the full case id and size come from the request's set
    // fields and the other paths from its empty ones.
    std::string want;
  };
  const Case cases[] = {
      {"the fields set", "patch", R"(metadata { id: "w" } spec { size: 5 tags: "t" })", "", "",
       "metadata.id,spec.(size,tags)"},
      {"with the resets and the document's fields", "patch", R"(metadata { id: "w" })", "spec.tags", "metadata.name",
       "metadata.(id,name),spec.tags"},
      {"a message set empty changes nothing", "patch", R"(metadata { id: "w" } spec {})", "", "", "metadata.id"},
      {"nothing at all", "patch", "", "", "", ""},
      {"full: every empty field but the immutable region", "full", R"(metadata { id: "w" } spec { size: 5 })",
       "spec.tags", "",
       "metadata.(created_at,id,labels,name,parent_id,resource_version,updated_at),spec.(color,size,tags)"},
  };
  for (const auto& c : cases) {
    w::UpdateWidgetRequest request;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.request, &request)) << c.name;
    auto reset = mask::Parse(c.reset);
    auto input = mask::Parse(c.input);
    ASSERT_TRUE(reset.ok() && input.ok()) << c.name;
    auto changed = ChangedByUpdate(c.mode, request, reset->get(), input->get());
    ASSERT_TRUE(changed.ok()) << c.name << ": " << changed.error().Message();
    auto text = (*changed)->Marshal();
    ASSERT_TRUE(text.ok()) << c.name;
    EXPECT_EQ(*text, c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::updaterun
