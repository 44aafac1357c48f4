// The offer to update after a service reported this version as deprecated,
// in a real terminal (a tmux server of the test's own) with the command's
// output redirected: the question is asked where the user sees it, or not at
// all, and never ends up in the output file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cli/update/testing_release_server.h"
#include "tarvix/common/v1/warning.pb.h"
#include "tarvix/compute/v1/instance.pb.h"
#include "testing/fakecloud/cli_cloud.h"
#include "testing/fakecloud/store.h"
#include "testing/process/cli_home.h"
#include "testing/process/terminal_testing.h"

namespace tarvix::update_offer_terminal_test {
namespace {

using testing::CLIHome;
using testing::Terminal;

constexpr char kList[] = "/tarvix.compute.v1.InstanceService/List";
constexpr char kQuestion[] = "Would you like to update now? [Y/n]:";
constexpr char kLatest[] = "You are already using the latest version";

class UpdateOfferTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    auto started = fakecloud::StartForCLI();
    ASSERT_TRUE(started.ok()) << started.error().Message();
    cloud_ = std::move(started).value();
    compute::v1::Instance vm;
    vm.mutable_metadata()->set_parent_id("project-e00test");
    vm.mutable_metadata()->set_name("listed-vm");
    cloud_->State().AddResource(vm);
    // The service answers the listing and says this version is deprecated.
    common::v1::Warnings warnings;
    auto* w = warnings.add_warnings();
    w->set_target(common::v1::Warning::TARGET_CLI);
    w->set_code(common::v1::Warning::CODE_DEPRECATED_TOOL_VERSION);
    w->set_summary("this version is no longer supported");
    fakecloud::Fault deprecated;
    deprecated.trailingMetadata = {{fakecloud::kWarningsTrailer, warnings.SerializeAsString()}};
    cloud_->InjectFault(kList, deprecated);

    home_.writeConfig("default: dev\nprofiles:\n  dev:\n    parent-id: project-e00test\n");
    home_.env["TARVIX_RELEASE_BASE_URL"] = release_.BaseURL();
    const std::string version = home_.run({"version"}).out;
    release_.Put("stable", version.substr(0, version.find('\n')));

    term_ = std::make_unique<Terminal>();
    ASSERT_TRUE(term_->started()) << "tmux did not start";
    ASSERT_TRUE(term_->waitFor([](const std::string& s) { return s.rfind("$", 0) == 0; }, "the shell's prompt"));
  }

  // The command line that lists the instances with the output, and maybe
  // the errors, redirected to files of the terminal's folder.
  std::string listInto(const std::string& outFile, const std::string& errFile) const {
    std::string line = "env HOME=" + home_.path() + " TARVIX_CLI_TEST=1 TARVIX_IAM_TOKEN=test-token" +
                       " TARVIX_RELEASE_BASE_URL=" + release_.BaseURL() + " 'ZORP_OVERRIDE_RESOLVERS=" +
                       fakecloud::ResolverOverride(*cloud_) + "' " + testing::TarvixBinary() +
                       " compute instance list > " + term_->dir() + "/" + outFile;
    if (!errFile.empty()) line += " 2> " + term_->dir() + "/" + errFile;
    return line;
  }
  size_t releaseRequests() const { return release_.Requests().size(); }

  CLIHome home_;
  std::unique_ptr<fakecloud::FakeCloud> cloud_;
  update::testing::ReleaseServer release_;
  std::unique_ptr<Terminal> term_;
};

TEST_F(UpdateOfferTerminal, AskedOnTheTerminalWhenTheOutputIsRedirected) {
  struct Case {
    std::string name;
    std::string answer;
    bool updates;  // the update runs and reports on the terminal
  };
  const Case cases[] = {
      {"declined", "n", false},
      {"accepted with Enter", "", true},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    term_->clear();
    const std::string tag = "offer" + std::to_string(run++);
    const size_t before = releaseRequests();
    term_->start(tag, listInto(tag + ".yaml", ""));
    ASSERT_TRUE(term_->waitForText("this version is no longer supported"));
    ASSERT_TRUE(term_->waitForText(kQuestion));
    if (!c.answer.empty()) term_->type(c.answer);
    term_->press("Enter");
    if (c.updates) ASSERT_TRUE(term_->waitForText(kLatest));
    EXPECT_EQ(term_->finish(tag), 0);
    EXPECT_EQ(releaseRequests() > before, c.updates);
    if (!c.updates) EXPECT_EQ(term_->screen().find(kLatest), std::string::npos) << term_->screen();
    // The output file holds the listing alone.
    const std::string out = term_->read(tag + ".yaml");
    EXPECT_NE(out.find("listed-vm"), std::string::npos) << out;
    EXPECT_EQ(out.find("update now"), std::string::npos) << out;
    EXPECT_EQ(out.find(kLatest), std::string::npos) << out;
  }
}

// With both output streams redirected nobody would see the question: there
// is no offer, and a line typed meanwhile starts no update.
TEST_F(UpdateOfferTerminal, NoOfferWhenNeitherOutputIsATerminal) {
  term_->start("quiet", listInto("quiet.yaml", "quiet.err"));
  term_->press("Enter");
  EXPECT_EQ(term_->finish("quiet"), 0);
  EXPECT_EQ(releaseRequests(), 0u);
  const std::string err = term_->read("quiet.err");
  EXPECT_NE(err.find("this version is no longer supported"), std::string::npos) << err;
  EXPECT_EQ(err.find("update now"), std::string::npos) << err;
  const std::string out = term_->read("quiet.yaml");
  EXPECT_NE(out.find("listed-vm"), std::string::npos) << out;
  EXPECT_EQ(out.find("update now"), std::string::npos) << out;
}

}  // namespace
}  // namespace tarvix::update_offer_terminal_test
