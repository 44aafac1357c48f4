// The guided `ai create` in a real terminal: a tmux server of the test's own
// runs the binary against the fake cloud; the test types and reads the
// screen. Every wait polls with a generous bound.
#include <gtest/gtest.h>

#include <google/protobuf/util/json_util.h>

#include <string>

#include <nlohmann/json.hpp>

#include "testing/fakecloud/cli_cloud.h"
#include "testing/fakecloud/fakecloud.h"
#include "testing/process/cli_home.h"
#include "testing/process/terminal_testing.h"

namespace tarvix::ai::create_interactive_terminal_test {
namespace {

using testing::CLIHome;
using testing::Terminal;

// The job test and the cancel test count calls by this gRPC method name: a finished run leaves
// two, the dry-run and the create, while a cancelled or interrupted one leaves none.
const char* const kJobCreate = "/tarvix.ai.v1.JobService/Create";

// The handler holds its own copy of json, since it runs long after this call returns and callers
// pass temporaries. Parsing happens on each request, so malformed JSON fails the test when the
// method is called, not when it is registered.
void answerJSON(fakecloud::FakeCloud& cloud, const std::string& method, const std::string& json) {
  cloud.SetHandler(method, [json](const google::protobuf::Message&, google::protobuf::Message& response) {
    EXPECT_TRUE(google::protobuf::util::JsonStringToMessage(json, &response).ok()) << json;
    return grpc::Status::OK;
  });
}

// The larger preset stands first, so a menu that opens on 1gpu-16vcpu-200gb shows that presets are
// sorted rather than kept in the cloud's order.
const char* const kPlatform = R"({"metadata":{"name":"gpu-h100-sxm","id":"computeplatform-e00h100"},"spec":{"presets":[
    {"name":"8gpu-128vcpu-1600gb","resources":{"vcpu_count":128,"memory_gibibytes":1600,"gpu_count":8}},
    {"name":"1gpu-16vcpu-200gb","resources":{"vcpu_count":16,"memory_gibibytes":200,"gpu_count":1}}]}})";

// Members are destroyed in reverse order, so the terminal goes first, then the cloud its commands
// talk to, then the home directory they use. Keep that order when adding fields.
class AICreateTerminal : public ::testing::Test {
 protected:
  // A skip or a failed ASSERT returns early and may leave cloud_ and term_ null. gtest then leaves
  // out the test body, so the tests use both without checking them.
  void SetUp() override {
    if (!testing::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    auto started = fakecloud::StartForCLI();
    ASSERT_TRUE(started.ok()) << started.error().Message();
    cloud_ = std::move(started).value();
    // The configured project comes second in the list, and the parked one has the name that sorts
    // first, so project-e00home at the top of the menu can come neither from list order nor from
    // name order.
    answerJSON(*cloud_, "/tarvix.iam.v2.ProjectService/List", R"({"items":[
        {"metadata":{"id":"project-e00other","name":"beta"},"spec":{"region":"eu-west1"},"status":{"project_state":"ACTIVE"}},
        {"metadata":{"id":"project-e00home","name":"alpha"},"spec":{"region":"eu-north1"},"status":{"project_state":"ACTIVE"}},
        {"metadata":{"id":"project-e00parked","name":"aaa"},"status":{"project_state":"PARKED"}}]})");
    answerJSON(*cloud_, "/tarvix.compute.v1.PlatformService/List", std::string(R"({"items":[)") + kPlatform + "]}");
    answerJSON(*cloud_, "/tarvix.compute.v1.PlatformService/GetByName", kPlatform);
    answerJSON(*cloud_, "/tarvix.vpc.v1.SubnetService/List", R"({"items":[
        {"metadata":{"id":"vpcsubnet-e00b","name":"b","parent_id":"project-e00home"}},
        {"metadata":{"id":"vpcsubnet-e00a","name":"a","parent_id":"project-e00home"},"spec":{"network_id":"vpcnetwork-e00n"}}]})");
    // The request arrives as the base message type, so the ID is looked for in its JSON text. An
    // ID without vpcsubnet-e00a in it, such as vpcsubnet-e00gone, gets NOT_FOUND.
    cloud_->SetHandler("/tarvix.vpc.v1.SubnetService/Get",
                       [](const google::protobuf::Message& request, google::protobuf::Message& response) {
                         std::string json;
                         (void)google::protobuf::util::MessageToJsonString(request, &json);
                         if (json.find("vpcsubnet-e00a") == std::string::npos) {
                           return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such subnet");
                         }
                         EXPECT_TRUE(google::protobuf::util::JsonStringToMessage(
                                         R"({"metadata":{"id":"vpcsubnet-e00a","parent_id":"project-e00home"}})",
                                         &response)
                                         .ok());
                         return grpc::Status::OK;
                       });
    home_.writeConfig(
        "default: dev\nprofiles:\n  dev:\n    endpoint: api.example\n    parent-id: project-e00home\n"
        "    tenant-id: tenant-e00t\n");
    term_ = std::make_unique<Terminal>();
    ASSERT_TRUE(term_->started()) << "tmux did not start";
    // The preview and a menu fit on one screen.
    term_->resize(200, 60);
    // rfind with position 0 tests for a leading "$". Input sent before the shell shows its prompt
    // could be lost.
    ASSERT_TRUE(term_->waitFor([](const std::string& s) { return s.rfind("$", 0) == 0; }, "the shell's prompt"));
  }

  // The override is in single quotes so that the shell passes it on untouched; args is left
  // unquoted, which lets callers append a redirection such as 2> file.
  std::string tarvix(const std::string& args) const {
    return "env HOME=" + home_.path() + " TARVIX_CLI_TEST=1 TARVIX_IAM_TOKEN=test-token 'ZORP_OVERRIDE_RESOLVERS=" +
           fakecloud::ResolverOverride(*cloud_) + "' " + testing::TarvixBinary() + " " + args;
  }

  // The action menu is open (its items are drawn only while it is).
  bool waitForActions() { return term_->waitForText("> Create"); }
  // Opens the edit menu and picks the entry found by the typed search.
  void edit(const std::string& search) {
    // A failed ASSERT ends this helper but not the test that called it, so each caller follows
    // with its own wait for the prompt it expects.
    ASSERT_TRUE(waitForActions());
    // One Down moves from Create to the edit entry; two reach Cancel.
    term_->keys({"Down", "Enter"});
    ASSERT_TRUE(term_->waitForText("> Project (--parent-id)"));
    term_->type(search);
    // The menu opens on Project, so Enter has to wait until the search has moved the cursor to the
    // wanted entry.
    ASSERT_TRUE(term_->waitForText("> " + search));
    term_->press("Enter");
  }

  CLIHome home_;
  std::unique_ptr<fakecloud::FakeCloud> cloud_;
  std::unique_ptr<Terminal> term_;
};

TEST_F(AICreateTerminal, JobFromScratch) {
  const std::string errFile = term_->dir() + "/create.err";
  // Warnings go to a file through stderr and are read from there. The fake cloud doesn't know the
  // given subnet, so the wizard warns about it and opens the subnet menu later on.
  term_->start("c", tarvix("ai create --subnet-id vpcsubnet-e00gone 2> " + errFile));
  ASSERT_TRUE(term_->waitForText("Choose workload type"));
  term_->press("Enter");
  ASSERT_TRUE(term_->waitForText("> project-e00home (alpha, region=eu-north1, state=active) [current]"));
  EXPECT_EQ(term_->screen().find("project-e00parked"), std::string::npos);
  term_->press("Enter");
  ASSERT_TRUE(term_->waitForText("Application name: job-"));
  term_->press("Enter");
  ASSERT_TRUE(term_->waitForText("Container image (registry/path:tag or registry/path@digest):"));
  term_->press("Enter");
  // The same image prompt is already on the screen, so the screen can't tell the second asking
  // from the first; the warning in the stderr file can.
  ASSERT_TRUE(term_->waitFor([&](const std::string&) { return CLIHome::read(errFile).find("container image is required") != std::string::npos; },
                             "the blank image warning"));
  term_->line("nginx:1.25");
  // One platform is taken without asking; its presets by resources.
  ASSERT_TRUE(term_->waitForText("> 1gpu-16vcpu-200gb (16 vCPU, 200 GiB RAM, 1 GPU)"));
  term_->press("Enter");
  ASSERT_TRUE(term_->waitForText("> vpcsubnet-e00a (a, network=vpcnetwork-e00n)"));
  EXPECT_NE(CLIHome::read(errFile).find("subnet vpcsubnet-e00gone could not be validated: "), std::string::npos);
  term_->press("Enter");
  ASSERT_TRUE(term_->waitForText("  Subnet:     vpcsubnet-e00a"));

  edit("Labels");
  ASSERT_TRUE(term_->waitForText("Labels (--labels) (empty clears):"));
  term_->line("team=ml,tier=gold");
  ASSERT_TRUE(term_->waitForText("  Labels:     team=ml,tier=gold"));
  // Keys typed before a prompt takes the terminal are dropped when it does:
  // each answer waits for its prompt.
  edit("Env vars");
  ASSERT_TRUE(term_->waitForText("(use \\n between values, empty clears):"));
  // The doubled backslash types a backslash and an n, which the prompt takes as a line break: two
  // variables, hence "2 inline".
  term_->line("A=1\\nB=2");
  ASSERT_TRUE(term_->waitForText("  Env:        2 inline"));
  edit("Registry password");
  ASSERT_TRUE(term_->waitForText("Registry password (--registry-password) (empty leaves unset):"));
  term_->line("REG_CANARY_77");
  ASSERT_TRUE(term_->waitForText("  Registry:   inline credentials"));
  edit("Timeout");
  // The prompt repeats the menu entry's text, without the menu's marker.
  ASSERT_TRUE(term_->waitFor([](const std::string& s) { return s.find("\nTimeout (--timeout):") != std::string::npos; },
                             "the timeout prompt"));
  // C-u clears whatever the line already holds, so 90m replaces it instead of being appended. The
  // value is shown as 1h30m0s and sent as 5400s.
  term_->keys({"C-u", "text:90m", "Enter"});
  ASSERT_TRUE(term_->waitForText("  Timeout:    1h30m0s"));
  edit("Restart policy");
  ASSERT_TRUE(term_->waitForText("> never (current)"));
  term_->keys({"Down", "Enter"});
  ASSERT_TRUE(term_->waitForText("  Restart:    on-failure"));

  ASSERT_TRUE(waitForActions());
  term_->press("Enter");
  EXPECT_EQ(term_->finish("c"), 0) << CLIHome::read(errFile);
  const std::string screen = term_->screen();
  EXPECT_NE(screen.find("  Stream logs: tarvix ai job logs aijob-"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("REG_CANARY_77"), std::string::npos);
  const std::string err = CLIHome::read(errFile);
  EXPECT_EQ(err.find("REG_CANARY_77"), std::string::npos);
  // find equal to rfind means at most one warning, as both are npos when there is none; the next
  // check rules out that case.
  EXPECT_EQ(err.find("--registry-password is deprecated"), err.rfind("--registry-password is deprecated")) << err;
  EXPECT_NE(err.find("--registry-password is deprecated"), std::string::npos) << err;

  const auto creates = cloud_->CallsTo(kJobCreate);
  ASSERT_EQ(creates.size(), 2u) << "the dry-run, then the create";
  // The dry-run goes first, so creates[1] is the real request. Protobuf JSON writes a duration in
  // seconds and a 64-bit integer as a string, and the on-failure policy is sent as "-1" attempts.
  auto real = nlohmann::json::parse(creates[1].requestJSON);
  EXPECT_FALSE(real.contains("dry_run"));
  EXPECT_EQ(real["metadata"]["parent_id"], "project-e00home");
  EXPECT_EQ(real["metadata"]["labels"], nlohmann::json({{"team", "ml"}, {"tier", "gold"}}));
  EXPECT_EQ(real["spec"]["preset"], "1gpu-16vcpu-200gb");
  EXPECT_EQ(real["spec"]["subnet_id"], "vpcsubnet-e00a");
  EXPECT_EQ(real["spec"]["timeout"], "5400s");
  EXPECT_EQ(real["spec"]["restart_attempts"], "-1");
  EXPECT_EQ(real["spec"]["registry_credentials"]["password"], "REG_CANARY_77");
  term_->expectRestored("c");
}

TEST_F(AICreateTerminal, CancelAndInterrupt) {
  term_->start("cancel", tarvix("ai create --type job --image nginx --platform gpu-h100-sxm --preset 1gpu-16vcpu-200gb "
                                "--parent-id project-e00home --name j"));
  ASSERT_TRUE(waitForActions());
  term_->keys({"Down", "Down", "Enter"});
  EXPECT_EQ(term_->finish("cancel"), 0);
  EXPECT_NE(term_->screen().find("Creation cancelled."), std::string::npos);
  term_->expectRestored("cancel");
  // Without a clear screen, the waits of the second run could match text left by the first.
  term_->clear();

  term_->start("intr", tarvix("ai create --type job --image nginx --platform gpu-h100-sxm --preset 1gpu-16vcpu-200gb "
                              "--parent-id project-e00home --name j"));
  edit("Name");
  ASSERT_TRUE(term_->waitForText("Name (--name) (empty clears):"));
  term_->press("C-c");
  // 130 is 128 plus 2, the number of SIGINT: the shell convention for an interrupted command.
  EXPECT_EQ(term_->finish("intr"), 130);
  term_->expectRestored("intr");
  EXPECT_TRUE(cloud_->CallsTo(kJobCreate).empty());
}

TEST_F(AICreateTerminal, WorkbaySourceTemplateAndRoutePort) {
  answerJSON(*cloud_, "/tarvix.applications.v1alpha1.VmAppTemplateService/List", R"({"items":[
      {"metadata":{"id":"vmapptemplate-g00workbay-jupyter"},"status":{"description":"Notebooks in the browser"}},
      {"metadata":{"id":"vmapptemplate-g00workbay-vscode"},"status":{"description":"An editor"}}]})");
  const std::string errFile = term_->dir() + "/wb.err";
  term_->start("wb", tarvix("ai create --type workbay --parent-id project-e00home --name w --platform gpu-h100-sxm "
                            "--preset 1gpu-16vcpu-200gb 2> " + errFile));
  ASSERT_TRUE(term_->waitForText("> Template"));
  term_->press("Enter");
  ASSERT_TRUE(term_->waitForText("> jupyter: Notebooks in the browser"));
  EXPECT_NE(term_->screen().find("  vscode: An editor"), std::string::npos);
  EXPECT_NE(term_->screen().find("  Enter a template name or ID"), std::string::npos);
  term_->keys({"Down", "Enter"});
  ASSERT_TRUE(term_->waitForText("  Template:   vmapptemplate-g00workbay-vscode"));

  // To a container image: the route port is asked for until it is a port.
  edit("Workbay source");
  ASSERT_TRUE(term_->waitForText("> Template"));
  term_->keys({"Down", "Enter"});
  ASSERT_TRUE(term_->waitForText("Container image (registry/path:tag or registry/path@digest):"));
  term_->line("jupyter:lab");
  // One value below the range, one above it and one that isn't a number; each has to bring the
  // same prompt back.
  for (const std::string bad : {"0", "70000", "abc"}) {
    ASSERT_TRUE(term_->waitForText("Primary route port (1-65535):"));
    term_->keys({"C-u", "text:" + bad, "Enter"});
  }
  ASSERT_TRUE(term_->waitForText("Primary route port (1-65535):"));
  term_->keys({"C-u", "text:8888", "Enter"});
  ASSERT_TRUE(term_->waitForText("  Route port: 8888"));
  const std::string screen = term_->screen();
  EXPECT_NE(screen.find("  Template:   <auto>"), std::string::npos) << screen;
  EXPECT_NE(screen.find("  Workspace:  /workspace"), std::string::npos) << screen;
  EXPECT_NE(screen.find("--input '***'"), std::string::npos) << screen;
  ASSERT_TRUE(waitForActions());
  term_->keys({"Down", "Down", "Enter"});
  EXPECT_EQ(term_->finish("wb"), 0) << CLIHome::read(errFile);
  const std::string err = CLIHome::read(errFile);
  // The waits in the loop could match a prompt still on the screen, so the refusals are counted in
  // stderr: three bad values, three messages. Moving at one past each match lets find go on to the
  // next.
  size_t refusals = 0;
  for (size_t at = 0; (at = err.find("Enter a port from 1 to 65535.", at)) != std::string::npos; ++at) ++refusals;
  EXPECT_EQ(refusals, 3u) << err;
  EXPECT_TRUE(cloud_->CallsTo("/tarvix.ai.v1.WorkbayService/Create").empty());
}

}  // namespace
}  // namespace tarvix::ai::create_interactive_terminal_test
