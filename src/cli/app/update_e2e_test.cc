// End-to-end tests of `update` and `feedback`: a copy of the real binary in
// an isolated home, against a loopback release server.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>

#include "base/fs/atomic_write.h"
#include "base/fs/file.h"
#include "base/io/io.h"
#include "cli/update/settings.h"
#include "cli/update/testing_release_server.h"
#include "cli/version/version.h"
#include "testing/process/process.h"

namespace tarvix {
namespace {

namespace sfs = std::filesystem;

// The architecture folder of this build's releases, and the word that the
// version line names the same architecture by.
#if defined(__x86_64__)
constexpr const char* kReleaseArch = "x86_64";
constexpr const char* kVersionArch = "amd64";
#else
const char* const kReleaseArch = update::ReleaseArch();
const char* const kVersionArch = cli::TargetArch();
#endif

// The copies compared here are whole builds of the CLI.
constexpr size_t kProgramFileLimit = size_t{1} << 30;

class UpdateE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testing::MakeTempDir();
    binDir_ = testing::MakeTempDir();
    // Never the binary under test: a copy that the update may replace.
    sfs::copy_file(testing::TarvixBinary(), copy());
    original_ = fs::ReadFile(copy(), kProgramFileLimit).value();
    current_ = firstLine(run({"version"}).out);
  }
  void TearDown() override {
    testing::RemoveAll(home_);
    testing::RemoveAll(binDir_);
  }

  std::string copy() const { return binDir_ + "/tarvix"; }
  static std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

  testing::ProcessResult run(std::vector<std::string> args, std::map<std::string, std::string> extra = {}) {
    testing::ProcessOptions opts;
    opts.args = std::move(args);
    opts.env = testing::IsolatedEnv(home_);
    opts.env["TARVIX_RELEASE_BASE_URL"] = server_.BaseURL();
    opts.env["TARVIX_FEEDBACK_URL"] = "https://feedback.test/form";
    for (auto& [k, v] : extra) opts.env[k] = v;
    return testing::RunProcess(copy(), opts);
  }
  std::string artifact(const std::string& version) const {
    return version + "/" + cli::TargetOS() + "/" + kReleaseArch + "/tarvix";
  }

  std::string home_, binDir_, original_, current_;
  update::testing::ReleaseServer server_;
};

TEST_F(UpdateE2E, AlreadyLatest) {
  ASSERT_FALSE(current_.empty());
  server_.Put("stable", current_ + "\n");
  auto r = run({"update"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "You are already using the latest version\n");
  EXPECT_EQ(*fs::ReadFile(copy(), kProgramFileLimit), original_);
}

TEST_F(UpdateE2E, ReplacesTheRunningExecutable) {
  const std::string next = "99.0.0";
  const std::string release = "#!/bin/sh\necho " + next + "\n";
  server_.Put("stable", next);
  server_.Put(artifact(next), release);
  // Only the release folder names the architecture its own way.
  auto full = run({"version", "--full"});
  ASSERT_EQ(full.exitCode, 0) << full.err;
  EXPECT_EQ(firstLine(full.out).substr(firstLine(full.out).rfind('/') + 1), kVersionArch) << full.out;
  auto r = run({"update"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "tarvix has been updated from version " + current_ + " to " + next + "\n");
  EXPECT_EQ(*fs::ReadFile(copy(), kProgramFileLimit), release);
  EXPECT_EQ(*fs::ReadFile(home_ + "/.tarvix/bin/.backup/tarvix", kProgramFileLimit), original_);
  // The download progress is not drawn into a pipe.
  EXPECT_EQ(r.out.find("downloading"), std::string::npos);
}

// A folder the program cannot be written in stops the update at the backup,
// before anything is replaced. Root writes in any folder that is not
// mounted read-only, so root runs the update in a mount namespace of its
// own where the folder is; skipped where that is not permitted.
TEST_F(UpdateE2E, AFolderThatCannotBeWrittenStopsTheBackup) {
  const std::string next = "99.0.0";
  server_.Put("stable", next);
  server_.Put(artifact(next), "#!/bin/sh\necho " + next + "\n");
  testing::ProcessOptions opts;
  opts.env = testing::IsolatedEnv(home_);
  opts.env["TARVIX_RELEASE_BASE_URL"] = server_.BaseURL();
  testing::ProcessResult r;
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(binDir_.c_str(), 0555), 0);
    opts.args = {"update"};
    r = testing::RunProcess(copy(), opts);
    ASSERT_EQ(::chmod(binDir_.c_str(), 0755), 0);
  } else {
    const std::string readOnly = "mount --bind \"$0\" \"$0\" && mount -o remount,ro,bind \"$0\"";
    testing::ProcessOptions probe;
    probe.args = {"-m", "sh", "-c", readOnly, binDir_};
    if (testing::RunProcess("/usr/bin/unshare", probe).exitCode != 0) {
      GTEST_SKIP() << "a read-only mount in a namespace of its own is not permitted here";
    }
    opts.args = {"-m", "sh", "-c", readOnly + " && exec \"$1\" update", binDir_, copy()};
    r = testing::RunProcess("/usr/bin/unshare", opts);
  }
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.err.rfind("Error: update version: unable to create backup: create " + copy() + ": ", 0), 0u) << r.err;
  EXPECT_EQ(*fs::ReadFile(copy(), kProgramFileLimit), original_);
  EXPECT_FALSE(sfs::exists(home_ + "/.tarvix/bin/.backup/tarvix")) << "no backup is made";
  EXPECT_EQ(std::distance(sfs::directory_iterator(binDir_), sfs::directory_iterator()), 1) << "only the program";
}

TEST_F(UpdateE2E, FailedDownloadOrVerificationLeavesTheProgram) {
  struct Case {
    const char* name;
    std::string artifact;  // empty: not published
    std::string checksum;  // empty: not published
    std::string wantInErr;
  };
  const std::string next = "99.0.0";
  const Case cases[] = {
      {"missing", "", "", "received non-200 status code 404"},
      {"checksum mismatch", "#!/bin/sh\necho 99.0.0\n", std::string(64, '0'), "checksum mismatch"},
      {"wrong program", "#!/bin/sh\necho 1.0.0\n", "", "the new executable reports version"},
  };
  for (const auto& c : cases) {
    server_.Put("stable", next);
    if (c.artifact.empty()) {
      server_.Remove(artifact(next));
    } else {
      server_.Put(artifact(next), c.artifact);
    }
    if (c.checksum.empty()) {
      server_.Remove(artifact(next) + ".sha256");
    } else {
      server_.Put(artifact(next) + ".sha256", c.checksum);
    }
    auto r = run({"update"});
    EXPECT_NE(r.exitCode, 0) << c.name;
    EXPECT_NE(r.err.find(c.wantInErr), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(*fs::ReadFile(copy(), kProgramFileLimit), original_) << c.name;
  }
}

// A copy installed in a Homebrew layout is upgraded by that installation's
// brew, on Linux as on macOS; the file under the prefix is left to Homebrew.
TEST_F(UpdateE2E, HomebrewInstallationsAreUpgradedByBrew) {
  struct Case {
    std::string name;
    std::string program;  // below the prefix
    std::string receipt;  // below the prefix
    std::string wantArgs;
  };
  const Case cases[] = {
      {"formula", "Cellar/tarvix/1.2.3/bin/tarvix", "Cellar/tarvix/1.2.3/INSTALL_RECEIPT.json",
       "upgrade --formula owner/repo/tarvix\n"},
      {"cask", "Caskroom/tarvix/1.2.3/tarvix", "Caskroom/tarvix/.metadata/INSTALL_RECEIPT.json",
       "upgrade --cask owner/repo/tarvix\n"},
  };
  server_.Put("stable", "99.0.0");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string prefix = testing::MakeTempDir();
    const std::string program = prefix + "/" + c.program;
    const std::string brewArgs = prefix + "/brew-args";
    sfs::create_directories(sfs::path(program).parent_path());
    sfs::create_directories(sfs::path(prefix + "/" + c.receipt).parent_path());
    sfs::create_directories(prefix + "/bin");
    sfs::copy_file(copy(), program);
    ASSERT_FALSE(fs::WriteFileAtomic(prefix + "/" + c.receipt, R"({"source": {"tap": "owner/repo"}})", 0644));
    ASSERT_FALSE(fs::WriteFileAtomic(prefix + "/bin/brew",
                                     "#!/bin/sh\necho \"$*\" > '" + brewArgs +
                                         "'\necho brew-says-done\necho brew-notes >&2\n",
                                     0755));

    testing::ProcessOptions opts;
    opts.args = {"update"};
    opts.env = testing::IsolatedEnv(home_);
    opts.env["TARVIX_RELEASE_BASE_URL"] = server_.BaseURL();
    opts.env["PATH"] = prefix + "/bin:" + opts.env["PATH"];
    auto r = testing::RunProcess(program, opts);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Homebrew update completed\n");
    EXPECT_NE(r.err.find("brew-notes"), std::string::npos) << r.err;
    auto args = fs::ReadFile(brewArgs, io::kSmallFileSizeLimit);
    ASSERT_TRUE(args.ok()) << "brew did not run";
    EXPECT_EQ(*args, c.wantArgs);
    EXPECT_EQ(*fs::ReadFile(program, kProgramFileLimit), original_);
    EXPECT_TRUE(server_.Requests().empty()) << "nothing was downloaded";
    testing::RemoveAll(prefix);
  }
}

TEST_F(UpdateE2E, AQuickCommandDoesNotWaitForASlowCheck) {
  // Running the root alone builds the dependency bundle, which needs a profile.
  ASSERT_FALSE(fs::MkdirAll(home_ + "/.tarvix", 0700));
  ASSERT_FALSE(fs::WriteFileAtomic(home_ + "/.tarvix/config.yaml",
                                   "default: test\nprofiles:\n  test:\n    endpoint: 127.0.0.1:1\n", 0600));
  server_.Put("stable", "99.0.0");
  server_.Hold();  // the release server does not answer while the command runs
  auto r = run({}, {{"TARVIX_CLI_TEST", ""}, {"TARVIX_IAM_TOKEN", "test-token"}});
  server_.Release();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Manage Tarvix resources."), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("There is a new"), std::string::npos) << r.err;
}

TEST_F(UpdateE2E, FeedbackPrintsTheFormAndRecordsThePrint) {
  // PATH without an opener: the command still succeeds.
  const std::string emptyPath = binDir_ + "/nothing";
  sfs::create_directory(emptyPath);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
  };
  const Case cases[] = {
      {"no browser flag", {"feedback", "--no-browser"}, {}},
      {"opener missing", {"feedback"}, {{"PATH", emptyPath}}},
  };
  for (const auto& c : cases) {
    sfs::remove_all(home_ + "/.tarvix");
    auto r = run(c.args, c.env);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "Feedback form:\nhttps://feedback.test/form\n") << c.name;
    auto state = fs::ReadFile(home_ + "/.tarvix/.feedback_suggestion.yaml", io::kDocumentSizeLimit);
    ASSERT_TRUE(state.ok()) << c.name;
    EXPECT_EQ(state->rfind("last_printed_at: ", 0), 0u) << c.name << ": " << *state;
  }
}

TEST_F(UpdateE2E, FeedbackOpensTheBrowser) {
  const std::string openerDir = binDir_ + "/opener";
  sfs::create_directory(openerDir);
  ASSERT_FALSE(fs::WriteFileAtomic(openerDir + "/xdg-open",
                                   "#!/bin/sh\necho \"$@\" > '" + openerDir + "/opened'\n", 0755));
  auto r = run({"feedback"}, {{"PATH", openerDir + ":/usr/bin:/bin"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(*fs::ReadFile(openerDir + "/opened", io::kDocumentSizeLimit), "https://feedback.test/form\n");
}

TEST_F(UpdateE2E, FeedbackDisable) {
  auto r = run({"feedback", "disable"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Feedback suggestions disabled.\n");
  EXPECT_EQ(*fs::ReadFile(home_ + "/.tarvix/.feedback_suggestion.yaml", io::kDocumentSizeLimit), "disabled: true\n");
  EXPECT_EQ(run({"feedback", "disable", "x"}).exitCode == 0, false);
}

}  // namespace
}  // namespace tarvix
