// Interactive `profile create` and `profile update` in a real terminal: a
// tmux server of the test's own runs the binary, the test types into it and
// reads the screen. The fake cloud lists tenants and projects in every
// state; the fake federation signs the user in through the link the
// command prints. Every wait polls with a generous bound.
#include <gtest/gtest.h>

#include <filesystem>

#include "sdk/proto/tokensanitizer/tokensanitizer.h"
#include "tarvix/iam/v2/project_service.pb.h"
#include "tarvix/iam/v2/tenant_service.pb.h"
#include "testing/credfake/federation.h"
#include "testing/fakecloud/cli_cloud.h"
#include "testing/process/cli_home.h"
#include "testing/process/terminal_testing.h"

namespace tarvix {
namespace {

namespace pb = ::tarvix::iam::v2;
using testing::CLIHome;
using testing::Terminal;

// These full method paths key the fake cloud's handlers, its injected faults and its journal of
// calls, so all three must use the same string to mean the same method.
const char* const kTenantList = "/tarvix.iam.v2.TenantService/List";
const char* const kProjectList = "/tarvix.iam.v2.ProjectService/List";

// The state is a plain int so that a test can also send a number the enum does not declare, such
// as the 42 used below.
void addTenant(pb::ListTenantsResponse& res, const std::string& id, const std::string& name, int state) {
  auto* t = res.add_items();
  t->mutable_metadata()->set_id(id);
  t->mutable_metadata()->set_name(name);
  t->mutable_status()->set_tenant_state(static_cast<pb::TenantStatus::TenantState>(state));
}

void addProject(pb::ListProjectsResponse& res, const std::string& id, const std::string& name,
                const std::string& region, int state) {
  auto* p = res.add_items();
  p->mutable_metadata()->set_id(id);
  p->mutable_metadata()->set_name(name);
  p->mutable_spec()->set_region(region);
  p->mutable_status()->set_project_state(static_cast<pb::ProjectStatus::ProjectState>(state));
}

// A refusal that is spent after one call: the first listing it is injected for fails, and a later
// run in the same test lists normally.
fakecloud::Fault notYours() {
  fakecloud::Fault f;
  f.code = grpc::StatusCode::PERMISSION_DENIED;
  f.message = "not yours";
  f.times = 1;
  return f;
}

// Each test gets its own home, fake cloud, federation and terminal. SetUp must finish before a
// test body uses cloud_ or term_, since both pointers are null until then; a skip or a failed
// ASSERT in SetUp keeps the body from running.
class ProfileTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    auto started = fakecloud::StartForCLI();
    ASSERT_TRUE(started.ok()) << started.error().Message();
    cloud_ = std::move(started).value();
    cloud_->SetHandler(kTenantList, [](const google::protobuf::Message&, google::protobuf::Message& response) {
      auto& res = dynamic_cast<pb::ListTenantsResponse&>(response);
      // The tenants are sent out of name order (gamma, parked, alpha, beta), so a list shown as
      // alpha, beta, gamma proves that the command sorts it. Beta's undeclared state 42 must not
      // hide it.
      addTenant(res, "tenant-e00gamma", "gamma", pb::TenantStatus::ACTIVE);
      addTenant(res, "tenant-e00parked", "parked", pb::TenantStatus::PARKED);
      addTenant(res, "tenant-e00alpha", "alpha", pb::TenantStatus::CREATING);
      addTenant(res, "tenant-e00beta", "beta", 42);
      return grpc::Status::OK;
    });
    cloud_->SetHandler(kProjectList, [](const google::protobuf::Message& request, google::protobuf::Message& response) {
      const auto& req = dynamic_cast<const pb::ListProjectsRequest&>(request);
      auto& res = dynamic_cast<pb::ListProjectsResponse&>(response);
      // The answer depends on the tenant asked for, so the projects on screen tell which tenant
      // the command used. A tenant other than these two gets an empty list with an OK status.
      if (req.parent_id() == "tenant-e00alpha") {
        addProject(res, "project-e00web", "web", "eu-north1", pb::ProjectStatus::ACTIVE);
        addProject(res, "project-e00old", "old", "eu-west1", pb::ProjectStatus::PURGING);
        addProject(res, "project-e00next", "next", "us-central1", 42);
      } else if (req.parent_id() == "tenant-e00gamma") {
        addProject(res, "project-e00app", "app", "eu-north1", pb::ProjectStatus::CREATED);
      }
      return grpc::Status::OK;
    });
    federation_.SetToken(std::string(tokensanitizer::kAccessTokenPrefix) + "FED.SIG", 3600);
    // The existing profile makes "prod" a taken name for the create prompt, and shows later that
    // creating another profile keeps it.
    home_.writeConfig("default: prod\nprofiles:\n  prod:\n    endpoint: prod.example\n");
    term_ = std::make_unique<Terminal>();
    ASSERT_TRUE(term_->started()) << "tmux did not start";
    // rfind with position 0 matches only at the very start, so this holds once the screen begins
    // with "$". Keys are typed only after the shell is ready for them.
    ASSERT_TRUE(term_->waitFor([](const std::string& s) { return s.rfind("$", 0) == 0; }, "the shell's prompt"));
  }

  // The command line that runs tarvix in the test's home, with every
  // service sent to the fake cloud.
  std::string tarvix(const std::string& args) const {
    // The result is typed into a shell, so args is shell text: callers may add a redirection or
    // quotes. The override is quoted here to reach env as one word. HOME is set for the command
    // alone, not for the shell.
    return "env HOME=" + home_.path() +
           " TARVIX_CLI_TEST=1 'ZORP_OVERRIDE_RESOLVERS=" + fakecloud::ResolverOverride(*cloud_) + "' " +
           testing::TarvixBinary() + " " + args;
  }

  // Waits for the sign-in link in the command's error output and follows
  // it as a browser would.
  void signIn(const std::string& errFile) {
    const std::string marker = "open the following link in your browser: ";
    std::string url;
    ASSERT_TRUE(term_->waitFor(
        [&](const std::string&) {
          const std::string text = CLIHome::read(errFile);
          const size_t at = text.find(marker);
          // The file is read while the command still writes it. Without a line break after the
          // marker the link may be cut short, so the wait goes on.
          if (at == std::string::npos || text.find('\n', at) == std::string::npos) return false;
          // The link runs from the end of the marker to the line break. With the marker at 0, its
          // 41 characters and the break at 61, this takes 61 - 0 - 41 = 20 characters from
          // position 41.
          url = text.substr(at + marker.size(), text.find('\n', at) - at - marker.size());
          return true;
        },
        "the sign-in link"));
    EXPECT_EQ(credfake::FollowAuthorization(url), 302);
  }

  // Members are destroyed in reverse order: the terminal goes first, then the federation and the
  // cloud that its commands talk to, and the home last.
  CLIHome home_;
  std::unique_ptr<fakecloud::FakeCloud> cloud_;
  credfake::FakeFederation federation_;
  std::unique_ptr<Terminal> term_;
};

TEST_F(ProfileTerminal, CreateThenUpdate) {
  const std::string errFile = term_->dir() + "/create.err";
  // Only the error output goes to the file, where signIn reads the link as one unbroken line; the
  // prompts still appear on the screen.
  term_->start("create", tarvix("profile create --endpoint api.example --federation-endpoint " + federation_.URL() +
                                " --no-browser 2> " + errFile));

  // The name prompt refuses what is no new name.
  ASSERT_TRUE(term_->waitForText("Profile name:"));
  struct Refusal {
    std::string typed;
    std::string message;
  };
  for (const Refusal& r : std::vector<Refusal>{{"", "the name must contain at least one character"},
                                               {"a b", "the name must not have spaces"},
                                               {"prod", "profile already exists"}}) {
    // C-u empties the input first, because the prompt stays open after a refusal and would
    // otherwise add to the text typed before.
    term_->keys({"C-u", "text:" + r.typed, "Enter"});
    ASSERT_TRUE(term_->waitForText(r.message)) << r.typed;
  }
  term_->keys({"C-u", "text:dev", "Enter"});

  signIn(errFile);

  // Tenants: the parked one hidden, the others by name.
  ASSERT_TRUE(term_->waitForText("Choose Tenant ID to use as a default"));
  // Gamma sorts last, so once it is visible the rows above it are drawn and the screen can be
  // captured.
  ASSERT_TRUE(term_->waitForText("tenant-e00gamma | gamma"));
  std::string screen = term_->screen();
  const size_t alpha = screen.find("▸ tenant-e00alpha | alpha");
  const size_t beta = screen.find("  tenant-e00beta | beta");
  EXPECT_NE(alpha, std::string::npos) << screen;
  EXPECT_LT(alpha, beta) << screen;
  // npos is the largest size_t: a missing beta would pass the comparison with alpha above, but
  // fails this one.
  EXPECT_LT(beta, screen.find("tenant-e00gamma | gamma")) << screen;
  EXPECT_EQ(screen.find("parked"), std::string::npos) << screen;
  // The search narrows the list.
  term_->type("GAM");
  ASSERT_TRUE(term_->waitFor([](const std::string& s) { return s.find("tenant-e00alpha") == std::string::npos; },
                             "the search to narrow the list"));
  // C-u clears the search, which brings back the full list with the cursor on alpha, so Enter
  // picks alpha and not gamma.
  term_->keys({"C-u", "Enter"});
  ASSERT_TRUE(term_->waitForText("Choose Tenant ID to use as a default: tenant-e00alpha"));

  // Projects of that tenant: the purging one hidden, an undeclared state by
  // its number.
  ASSERT_TRUE(term_->waitForText("Choose Project ID (parent-id) to use as a default"));
  ASSERT_TRUE(term_->waitForText("project-e00web | web (region=eu-north1, state=active)"));
  screen = term_->screen();
  EXPECT_NE(screen.find("▸ project-e00next | next (region=us-central1, state=42)"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("project-e00old"), std::string::npos) << screen;
  // By name "next" stands before "web" and holds the cursor, so one Down reaches web.
  term_->keys({"Down", "Enter"});
  ASSERT_TRUE(term_->waitForText("Choose Project ID (parent-id) to use as a default: project-e00web"));
  ASSERT_TRUE(term_->waitForText("profile \"dev\" configured and activated"));
  EXPECT_EQ(term_->finish("create"), 0);
  EXPECT_EQ(federation_.authorizeCalls(), 1);
  EXPECT_TRUE(federation_.Problems().empty()) << federation_.Problems().front();
  // The whole file is compared: the default moves from prod to dev, prod survives with the new
  // indentation, and no token is stored in it.
  EXPECT_EQ(home_.config(),
            "default: dev\nprofiles:\n    dev:\n        endpoint: api.example\n"
            "        auth-type: federation\n        federation-endpoint: " +
                federation_.URL() +
                "\n        parent-id: project-e00web\n        tenant-id: tenant-e00alpha\n"
                "    prod:\n        endpoint: prod.example\n");
  for (const auto& call : cloud_->CallsTo(kTenantList)) {
    EXPECT_EQ(call.Value("authorization"), "Bearer " + std::string(tokensanitizer::kAccessTokenPrefix) + "FED.SIG");
  }

  // An update lists again; the stored tenant comes first, marked current.
  term_->clear();
  term_->start("update", tarvix("profile update dev --no-browser"));
  ASSERT_TRUE(term_->waitForText("Set api endpoint: api.example"));
  term_->press("Enter");
  ASSERT_TRUE(term_->waitForText("Set federation endpoint: " + federation_.URL()));
  term_->press("Enter");
  ASSERT_TRUE(term_->waitForText("▸ tenant-e00alpha | alpha [current]"));
  // The search also covers the marker: "cur" matches "[current]", which leaves alpha for Enter to
  // pick.
  term_->keys({"text:cur", "Enter"});
  ASSERT_TRUE(term_->waitForText("project-e00web | web (region=eu-north1, state=active) [current]"));
  screen = term_->screen();
  // The stored project now precedes "next", although by name it comes after it; Down therefore
  // selects project-e00next this time.
  EXPECT_LT(screen.find("▸ project-e00web"), screen.find("project-e00next")) << screen;
  term_->keys({"Down", "Enter"});
  ASSERT_TRUE(term_->waitForText("profile \"dev\" configured and activated"));
  EXPECT_EQ(term_->finish("update"), 0);
  // The counter runs from the start of the test, so 1 is still the sign-in of the create run.
  EXPECT_EQ(federation_.authorizeCalls(), 1) << "the cached token served the update";
  EXPECT_NE(home_.config().find("parent-id: project-e00next\n"), std::string::npos) << home_.config();

  // With the endpoint and the credentials given, update lists nothing and
  // asks for both IDs, pre-filled.
  term_->clear();
  // Both earlier runs listed tenants; emptying the journal lets the check below count this run
  // alone.
  cloud_->ClearJournal();
  term_->start("typed", tarvix("profile update dev --no-browser --endpoint api.example --federation-endpoint " +
                               federation_.URL()));
  ASSERT_TRUE(term_->waitForText("Set Tenant ID: tenant-e00alpha"));
  term_->keys({"C-u", "text:tenant-e00gamma", "Enter"});
  ASSERT_TRUE(term_->waitForText("Set Parent ID: project-e00next"));
  // This ID is in no list of the fake cloud, and is stored as typed.
  term_->keys({"C-u", "text:project-e00typed", "Enter"});
  ASSERT_TRUE(term_->waitForText("profile \"dev\" configured and activated"));
  EXPECT_EQ(term_->finish("typed"), 0);
  EXPECT_TRUE(cloud_->CallsTo(kTenantList).empty());
  EXPECT_NE(home_.config().find("parent-id: project-e00typed\n        tenant-id: tenant-e00gamma\n"), std::string::npos)
      << home_.config();
}

TEST_F(ProfileTerminal, FailedListingAndInterrupt) {
  // Replaces the config from SetUp. The profile reads its token from a file, so no sign-in is
  // needed, and its tenant-id stands before parent-id to make the order check below meaningful.
  home_.writeConfig("default: dev\nprofiles:\n  dev:\n    endpoint: api.example\n    token-file: " + home_.path() +
                    "/tok\n    tenant-id: tenant-e00alpha\n    parent-id: project-e00web\n  prod: {}\n");
  CLIHome::write(home_.path() + "/tok", "token");
  cloud_->InjectFault(kTenantList, notYours());

  // The endpoint prompt makes the run interactive: tenants are listed, the
  // listing fails, and the tenant is typed instead.
  term_->start("failed", tarvix("profile update dev --token-file '~/tok'"));
  ASSERT_TRUE(term_->waitForText("Set api endpoint: api.example"));
  term_->press("Enter");
  ASSERT_TRUE(term_->waitForText("Failed to fetch available tenants: "));
  ASSERT_TRUE(term_->waitForText("Set Tenant ID: tenant-e00alpha"));
  term_->keys({"C-u", "text:tenant-e00gamma", "Enter"});
  // The tenant changed: the stored project is not offered.
  ASSERT_TRUE(term_->waitForText("▸ project-e00app | app (region=eu-north1, state=created)"));
  // The fake never returns project-e00web for gamma, so it could appear here only if the command
  // carried it over from the stored settings.
  EXPECT_EQ(term_->screen().find("project-e00web"), std::string::npos) << term_->screen();
  term_->press("Enter");
  ASSERT_TRUE(term_->waitForText("profile \"dev\" configured and activated"));
  EXPECT_EQ(term_->finish("failed"), 0);
  // The settings in the written order, whatever the file's order was.
  EXPECT_NE(home_.config().find("parent-id: project-e00app\n        tenant-id: tenant-e00gamma\n"), std::string::npos)
      << home_.config();

  // Ctrl+C at the tenant list leaves the file as it was.
  const std::string before = home_.config();
  term_->clear();
  term_->start("interrupt", tarvix("profile update dev --token-file '~/tok'"));
  ASSERT_TRUE(term_->waitForText("Set api endpoint:"));
  term_->press("Enter");
  // The single injected fault was used up by the run before, so this time the list appears.
  ASSERT_TRUE(term_->waitForText("▸ tenant-e00gamma | gamma [current]"));
  term_->press("C-c");
  EXPECT_NE(term_->finish("interrupt"), 0);
  term_->expectRestored("interrupt");
  // The endpoint prompt was already answered when the interrupt came, so this also shows that
  // answers are not written one by one.
  EXPECT_EQ(home_.config(), before);
}

}  // namespace
}  // namespace tarvix
