/*
 * Runs the check against a local release server, first by calling Check directly and then through
 * the pre-run and post-run hooks of UpdateChecker. CheckTest supplies the server, the home
 * directory and the current version; CheckerTest adds a command whose context carries a logger and
 * a header container. Whether the network was asked is judged by the requests the server has
 * counted, since a skipped check and an up-to-date one return the same result. The hook tests
 * start detached threads, so their TearDown waits until none is left.
 */
#include "cli/update/check.h"

#include <gtest/gtest.h>

#include "base/log/logger.h"
#include <stdlib.h>

#include <fstream>
#include <thread>

#include "base/fs/file.h"
#include "base/fs/testing_tempdir.h"
#include "cli/core/deps.h"
#include "cli/headers/container.h"
#include "cli/update/checker.h"
#include "cli/update/testing_release_server.h"
#include "cli/version/version.h"
#include "tarvix/common/v1/warning.pb.h"

namespace tarvix::update {
namespace {

// Shared ground for the tests below. SetUp clears TARVIX_CLI_TEST, because any text in it switches
// the hooks off, and takes the current version from the same call that Check uses, so the "same
// version" case holds for whatever version is built.
class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("TARVIX_CLI_TEST");
    current_ = cli::Version(false).value();
  }
  std::string cachePath() const { return env_.home() + "/.tarvix/.last_check_update.yaml"; }
  // Counts requests for the stable version only, so other paths do not disturb the expected
  // numbers.
  size_t stableRequests() const {
    size_t n = 0;
    for (const auto& r : server_.Requests()) n += r.Path() == "/cli/release/stable";
    return n;
  }

  testing::ReleaseEnvironment env_;
  // Refers into env_, which therefore has to be declared before it.
  testing::ReleaseServer& server_ = env_.server;
  std::string current_;
};

TEST_F(CheckTest, ComparesTheStableVersionWithTheCurrentOne) {
  struct Case {
    const char* name;
    std::string stable;
    bool outdated;
    std::string updateTo;
  };
  // The first case has a line end after the version, so it also shows that the text is trimmed
  // before it is compared. The last one shows that a lower version is offered like a higher one.
  const Case cases[] = {
      {"same version", current_ + "\n", false, ""},
      {"newer", "99.0.0", true, "99.0.0"},
      {"white space around", "  \n99.1.0\t\n", true, "99.1.0"},
      {"older stable is offered too", "0.0.1", true, "0.0.1"},
  };
  for (const auto& c : cases) {
    server_.Put("stable", c.stable);
    // Forced, because the case before has just saved a fresh time and an unforced check would be
    // skipped.
    auto res = Check(Context::Background(), log::Logger::Discard(), true);
    ASSERT_TRUE(res.ok()) << c.name << ": " << res.error().Message();
    EXPECT_EQ(res->outdated, c.outdated) << c.name;
    EXPECT_EQ(res->updateTo, c.updateTo) << c.name;
  }
}

TEST_F(CheckTest, RefusesAStableTextThatIsNoVersion) {
  struct Case {
    const char* name;
    std::string stable;
  };
  // The first text begins like a version but would lead out of its directory once put into a
  // download path. The last one is trimmed to nothing, which is no version either.
  const Case cases[] = {
      {"path", "1.2.3/../../evil"},
      {"leading v", "v1.2.3"},
      {"html page", "<html>maintenance</html>"},
      {"empty", "\n"},
  };
  for (const auto& c : cases) {
    server_.Put("stable", c.stable);
    auto res = Check(Context::Background(), log::Logger::Discard(), true);
    EXPECT_FALSE(res.ok()) << c.name;
  }
}

TEST_F(CheckTest, RunsAtMostOnceADayUnlessForced) {
  server_.Put("stable", "99.0.0");
  // No cache file: the check runs and records when.
  ASSERT_TRUE(Check(Context::Background(), log::Logger::Discard(), false)->outdated);
  EXPECT_TRUE(fs::FileExists(cachePath()));
  EXPECT_EQ(stableRequests(), 1u);
  // Within the day: nothing is asked.
  auto again = Check(Context::Background(), log::Logger::Discard(), false);
  // A skipped check is a success that reports nothing, not an error.
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(again->outdated);
  EXPECT_EQ(stableRequests(), 1u);
  // Forced: asked again.
  EXPECT_TRUE(Check(Context::Background(), log::Logger::Discard(), true)->outdated);
  EXPECT_EQ(stableRequests(), 2u);
}

TEST_F(CheckTest, AMissingStableFileFailsAndWaitsADay) {
  // Nothing was put on the server, so it answers 404. The time was saved before the request.
  auto res = Check(Context::Background(), log::Logger::Discard(), false);
  ASSERT_FALSE(res.ok());
  EXPECT_EQ(res.error().Message(), "request failed with status 404");
  // Succeeds only because it is skipped; a second request would fail with 404 again, and the count
  // below would be 2.
  EXPECT_TRUE(Check(Context::Background(), log::Logger::Discard(), false).ok());
  EXPECT_EQ(stableRequests(), 1u);
}

TEST_F(CheckTest, UserAgentNamesTheOrigin) {
  server_.Put("stable", current_);
  // The two blanks in the path must come out as a single dash.
  Context ctx = WithBackgroundOriginCallsite(Context::Background(), "tarvix compute  instance get");
  ASSERT_TRUE(Check(ctx, log::Logger::Discard(), true).ok());
  // A context without a callsite falls back to "update-check".
  ASSERT_TRUE(Check(Context::Background(), log::Logger::Discard(), true).ok());
  auto reqs = server_.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  std::string agent = reqs[0].Header("User-Agent");
  EXPECT_TRUE(agent.starts_with("tarvix-cli/")) << agent;
  EXPECT_TRUE(agent.ends_with(" (update-check-background cmd/tarvix-compute-instance-get)")) << agent;
  EXPECT_TRUE(reqs[1].Header("User-Agent").ends_with(" (update-check)")) << reqs[1].Header("User-Agent");
}

TEST(NewVersionAvailableWarning, Texts) {
  auto w = NewVersionAvailableWarning("1.0.0", "1.1.0");
  EXPECT_EQ(w->summary(), "There is a new tarvix version '1.1.0' available. Current version is '1.0.0'.");
  EXPECT_EQ(w->details(), "You can install it by running the following command in your shell:\n$ tarvix update\n");
  EXPECT_EQ(w->path(), "tarvix.cli.new_version_available");
  EXPECT_EQ(w->target(), common::v1::Warning::TARGET_CLI);
  EXPECT_EQ(w->code(), common::v1::Warning::CODE_DEPRECATED_TOOL_VERSION);
}

// The background check as the default hooks drive it.
class CheckerTest : public CheckTest {
 protected:
  void TearDown() override {
    // Lets go of an answer that a test still holds back, so the task need not run into its
    // timeout.
    server_.Release();
    // The task must be done before the process ends.
    for (int i = 0; i < 1000 && BackgroundCheckRunning(); ++i) {
      // At most 1000 rounds of 10 ms, about 10 s, which is twice the 5 s the task gives its
      // context.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(BackgroundCheckRunning());
  }
  // The context needs both parts: without the deps the hooks return an error, and without the
  // container PostRunE drops the warning silently.
  command::CommandPtr newCommand() {
    auto cmd = command::Command::New();
    cmd->use = "get";
    // The checker needs only the bundle's logger.
    auto deps = std::make_shared<cli::Deps>();
    deps->Logger = std::make_shared<log::Logger>(log::Logger::Discard());
    Context ctx = headers::ContextWithContainer(Context::Background(), container_);
    cmd->SetContext(cli::ContextWithDeps(ctx, deps));
    return cmd;
  }
  // The paths of all warnings in the container's trailers, which is where PostRunE leaves them.
  std::vector<std::string> warningPaths() const {
    std::vector<std::string> out;
    for (const auto& t : container_->GetTrailers()) {
      for (const auto& w : t.Warnings->warnings()) out.push_back(w.path());
    }
    return out;
  }
  std::shared_ptr<headers::Container> container_ = std::make_shared<headers::Container>();
};

TEST_F(CheckerTest, ACommandOfASecondOrMoreGetsTheWarning) {
  server_.Put("stable", "99.0.0");
  auto cmd = newCommand();
  UpdateChecker checker;
  ASSERT_FALSE(checker.PreRunE(*cmd, {}));
  // Longer than the 1 s limit, so PostRunE waits for the result instead of only looking whether it
  // is there.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the command's own work
  ASSERT_FALSE(checker.PostRunE(*cmd, {}));
  EXPECT_EQ(warningPaths(), std::vector<std::string>{"tarvix.cli.new_version_available"});
}

TEST_F(CheckerTest, NoWarningWhenCurrentOrSwitchedOff) {
  struct Case {
    const char* name;
    std::string stable;
    const char* testEnv;  // TARVIX_CLI_TEST
  };
  // It matters only that the variable is not empty, so "0" switches the check off just as "1"
  // does.
  const Case cases[] = {
      {"current", current_, nullptr},
      {"test mode", "99.0.0", "1"},
      {"test mode with 0", "99.0.0", "0"},
  };
  // The first case leaves a fresh cache file behind. It is removed before each case, so that in
  // the later ones test mode is the only reason for not asking.
  for (const auto& c : cases) {
    ::unlink(cachePath().c_str());
    server_.Put("stable", c.stable);
    if (c.testEnv != nullptr) ::setenv("TARVIX_CLI_TEST", c.testEnv, 1);
    auto cmd = newCommand();
    UpdateChecker checker;
    ASSERT_FALSE(checker.PreRunE(*cmd, {})) << c.name;
    // Past the 1 s limit again, so a missing warning cannot be put down to a short command.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_FALSE(checker.PostRunE(*cmd, {})) << c.name;
    EXPECT_TRUE(warningPaths().empty()) << c.name;
    ::unsetenv("TARVIX_CLI_TEST");
  }
  // In test mode nothing was asked at all.
  EXPECT_EQ(stableRequests(), 1u);
}

TEST_F(CheckerTest, AShortCommandDoesNotWaitForTheCheck) {
  server_.Put("stable", "99.0.0");
  // With the answer held back the result cannot be there when PostRunE looks, however fast the
  // machine is.
  server_.Hold();
  auto cmd = newCommand();
  UpdateChecker checker;
  ASSERT_FALSE(checker.PreRunE(*cmd, {}));
  ASSERT_FALSE(checker.PostRunE(*cmd, {}));
  EXPECT_TRUE(warningPaths().empty());
  server_.Release();
}

// PreRunE fails before it starts a thread, so nothing is left running for TearDown to wait for.
TEST_F(CheckerTest, WithoutDepsBothHalvesFail) {
  auto cmd = command::Command::New();
  UpdateChecker checker;
  EXPECT_TRUE(checker.PreRunE(*cmd, {}));
  EXPECT_TRUE(checker.PostRunE(*cmd, {}));
}

}  // namespace
}  // namespace tarvix::update
