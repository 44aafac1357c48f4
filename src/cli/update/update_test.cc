/*
 * Runs Update against a test release server, with small shell scripts as the old and new programs,
 * and checks the result together with the files left on disk. The fixture installs the old script
 * in a temporary bin folder, each test publishes a version under "stable" plus whatever artifact
 * it needs, and only then calls run(). Cases of one table share the server, the home folder and
 * the target, so each loop turn first sets or clears what it depends on.
 */
#include "cli/update/update.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "base/fs/atomic_write.h"
#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/fs/testing_tempdir.h"
#include "cli/update/settings.h"
#include "cli/update/testing_release_server.h"
#include "cli/version/version.h"

namespace tarvix::update {
namespace {

const char* const kOldProgram = "#!/bin/sh\necho old\n";

// The script ignores its arguments, so running it with `version` prints just the given text:
// program("98.0.0") fails a self check that expects 99.0.0.
std::string program(const std::string& version) { return "#!/bin/sh\necho " + version + "\n"; }

// The architecture folder of this build's releases.
#if defined(__x86_64__)
constexpr const char* kReleaseArch = "x86_64";
#else
const char* const kReleaseArch = ReleaseArch();
#endif

class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Update compares releases with the version of the running build, not with what the installed
    // script prints ("old").
    current_ = cli::Version(false).value();
    ASSERT_FALSE(fs::MkdirAll(bin_.path() + "/bin", 0755));
    ASSERT_FALSE(fs::WriteFileAtomic(target(), kOldProgram, 0755));
  }
  std::string target() const { return bin_.path() + "/bin/tarvix"; }
  std::string artifactPath(const std::string& version) const {
    return version + "/" + cli::TargetOS() + "/" + kReleaseArch + "/tarvix";
  }
  std::vector<std::string> binEntries() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(bin_.path() + "/bin")) {
      out.push_back(e.path().filename().string());
    }
    return out;
  }
  // Forced, because the daily limit could otherwise skip the check when a test updates several
  // times.
  UpdateResult run() {
    return Update(Context::Background(), log::Logger::Discard(), std::make_shared<io::DiscardWriter>(),
                  std::make_shared<io::DiscardWriter>(), target(), true);
  }

  // Must stay declared before server_, which binds to a member of it.
  testing::ReleaseEnvironment env_;
  testing::ReleaseServer& server_ = env_.server;
  fs::testing::TempDir bin_;
  std::string current_;
};

TEST_F(UpdateTest, AlreadyLatestDownloadsNothing) {
  server_.Put("stable", current_);
  auto res = run();
  ASSERT_FALSE(res.err) << res.err.Message();
  EXPECT_EQ(res.message, "You are already using the latest version");
  EXPECT_EQ(res.version, current_);
  // The one request is the lookup of "stable"; a second would mean that an artifact or checksum
  // was fetched.
  EXPECT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(*fs::ReadFile(target(), io::kDocumentSizeLimit), kOldProgram);
}

TEST_F(UpdateTest, ReplacesTheExecutableAndKeepsABackup) {
  struct Case {
    const char* name;
    bool publishChecksum;
  };
  const Case cases[] = {{"with checksum", true}, {"without checksum", false}};
  for (const auto& c : cases) {
    // The previous case replaced the target, so the old script is put back before the next update.
    ASSERT_FALSE(fs::WriteFileAtomic(target(), kOldProgram, 0755));
    const std::string next = c.publishChecksum ? "99.0.0" : "99.0.1";
    server_.Put("stable", next);
    server_.Put(artifactPath(next), program(next));
    // The digest is followed by two blanks and a file name, so the updater has to pick the digest
    // out of the line.
    if (c.publishChecksum) server_.Put(artifactPath(next) + ".sha256", Sha256Hex(program(next)) + "  tarvix\n");
    if (!c.publishChecksum) server_.Remove(artifactPath(next) + ".sha256");

    auto res = run();
    ASSERT_FALSE(res.err) << c.name << ": " << res.err.Message();
    EXPECT_EQ(res.message, "tarvix has been updated from version " + current_ + " to " + next) << c.name;
    EXPECT_EQ(res.version, next) << c.name;
    EXPECT_EQ(*fs::ReadFile(target(), io::kDocumentSizeLimit), program(next)) << c.name;
    EXPECT_EQ(fs::testing::ModeOf(target()), 0755) << c.name;
    EXPECT_EQ(*fs::ReadFile(env_.home() + "/.tarvix/bin/.backup/tarvix", io::kDocumentSizeLimit), kOldProgram) << c.name;
    EXPECT_EQ(binEntries(), std::vector<std::string>{"tarvix"}) << c.name;
  }
}

TEST_F(UpdateTest, FailuresLeaveTheInstalledProgramUntouched) {
  struct Case {
    const char* name;
    std::string artifact;   // empty: not published
    std::string checksum;   // empty: not published
    bool blockBackupDir;
    std::string wantError;  // the start of the message
  };
  const std::string next = "99.0.0";
  // The cases stop at successive stages. 64 times 'a' is a well-formed digest and so reaches the
  // comparison, while the HTML text is already refused as a digest. Cases without a checksum go on
  // to running the new program.
  const Case cases[] = {
      {"missing artifact", "", "", false,
       "download latest version: error downloading file: received non-200 status code 404. Url: " +
           server_.BaseURL() + artifactPath(next) + ". Response body:\nno such file"},
      {"checksum mismatch", program(next), std::string(64, 'a'), false,
       "verify latest version: checksum mismatch"},
      {"checksum file is no digest", program(next), "<html></html>", false,
       "verify latest version: download checksum: not a SHA-256 digest"},
      {"new program reports another version", program("98.0.0"), "", false,
       "verify latest version: the new executable reports version \"98.0.0\", expected \"99.0.0\""},
      {"new program does not run", "not a program", "", false, "verify latest version: "},
      {"backup directory cannot be made", program(next), "", true,
       "update version: mkdir " + env_.home() + "/.tarvix/bin: Not a directory"},
  };
  for (const auto& c : cases) {
    server_.Put("stable", next);
    auto publish = [&](const std::string& path, const std::string& content) {
      if (content.empty()) {
        server_.Remove(path);
      } else {
        server_.Put(path, content);
      }
    };
    publish(artifactPath(next), c.artifact);
    publish(artifactPath(next) + ".sha256", c.checksum);
    std::filesystem::remove_all(env_.home() + "/.tarvix");
    if (c.blockBackupDir) {
      ASSERT_FALSE(fs::MkdirAll(env_.home() + "/.tarvix", 0755));
      // A regular file where the backup's parent folder belongs makes mkdir fail. The temporary
      // stream closes at the end of this statement, so the file exists before run().
      std::ofstream(env_.home() + "/.tarvix/bin") << "in the way";
    }

    auto res = run();
    ASSERT_TRUE(res.err) << c.name;
    // Only the start is compared, as the rest can depend on the system. substr cuts its count to
    // the message length, so a shorter message fails the comparison instead of throwing.
    EXPECT_EQ(res.err.Message().substr(0, c.wantError.size()), c.wantError) << c.name << ": " << res.err.Message();
    EXPECT_EQ(res.version, current_) << c.name;
    EXPECT_EQ(*fs::ReadFile(target(), io::kDocumentSizeLimit), kOldProgram) << c.name;
    // Also shows that no downloaded file stays behind beside the executable.
    EXPECT_EQ(binEntries(), std::vector<std::string>{"tarvix"}) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::update
