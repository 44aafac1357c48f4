#include "cli/custom/ai/ssh.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/process/process.h"

namespace tarvix::ai::ssh_test {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

int modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// --shell follows the container name as typed: the machine's shell reads
// the whole line, so nothing of it is split or quoted again.
TEST(SSHCommandLine, ShellCommandFollowsTheContainerAsTyped) {
  struct Case {
    std::string shell;
    std::string want;
  };
  const std::string prefix = "sudo docker container exec -it aijob-e00a-job-1 ";
  const std::vector<Case> cases = {
      {"sh", prefix + "sh"},
      {"bash -l 2>/dev/null", prefix + "bash -l 2>/dev/null"},
      {"sh -c \"echo $HOME\"", prefix + "sh -c \"echo $HOME\""},
      {"sh -c 'echo $HOME; id'", prefix + "sh -c 'echo $HOME; id'"},
      {"bash 'unclosed", prefix + "bash 'unclosed"},
      {"  two  blanks ", prefix + "  two  blanks "},
      {"", prefix},
  };
  for (const Case& c : cases) {
    sshImpl impl;
    impl.ResourceKind = "job";
    impl.ID = "aijob-e00a";
    impl.ShellCommand = c.shell;
    EXPECT_EQ(impl.shellCommandLine(), c.want) << c.shell;
  }
}

TEST(KnownHostsFile, NewFilesAreClosedAndOldContentStays) {
  const std::string home = testing::MakeTempDir();
  const mode_t old = ::umask(0);
  // New: folder and file are private whatever the umask.
  ASSERT_FALSE(appendKnownHost(home + "/.ssh/known_hosts", "[10.0.0.1]:2222 ssh-ed25519 AAAA\n"));
  EXPECT_EQ(modeOf(home + "/.ssh"), 0700);
  EXPECT_EQ(modeOf(home + "/.ssh/known_hosts"), 0600);
  EXPECT_EQ(readFile(home + "/.ssh/known_hosts"), "[10.0.0.1]:2222 ssh-ed25519 AAAA\n");

  // Existing: appended on a line of its own, mode and content kept.
  const std::string other = home + "/other/known_hosts";
  std::filesystem::create_directories(home + "/other");
  ::chmod((home + "/other").c_str(), 0755);
  std::ofstream(other) << "example.org ssh-rsa BBBB";
  ::chmod(other.c_str(), 0644);
  ASSERT_FALSE(appendKnownHost(other, "10.0.0.2 ssh-ed25519 CCCC"));
  EXPECT_EQ(readFile(other), "example.org ssh-rsa BBBB\n10.0.0.2 ssh-ed25519 CCCC\n");
  EXPECT_EQ(modeOf(other), 0644);
  EXPECT_EQ(modeOf(home + "/other"), 0755);
  ::umask(old);
  testing::RemoveAll(home);
}

// A write cut short (here by a file size limit, as a full disk would) leaves
// no start of the entry: a later run appends the whole entry on its own line.
TEST(KnownHostsFile, WriteCutShortLeavesTheOldContent) {
  const std::string home = testing::MakeTempDir();
  const std::string path = home + "/known_hosts";
  const std::string old = "example.org ssh-rsa BBBB\n";
  std::ofstream(path) << old;
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto xfsz = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit cut = before;
  cut.rlim_cur = old.size() + 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cut), 0);
  const Error err = appendKnownHost(path, "[10.0.0.1]:2222 ssh-ed25519 AAAAC3NzaC1lZDI1NTE5");
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, xfsz);
  ASSERT_TRUE(err);
  EXPECT_NE(err.Message().find("write " + path), std::string::npos) << err.Message();
  EXPECT_EQ(readFile(path), old);

  ASSERT_FALSE(appendKnownHost(path, "[10.0.0.1]:2222 ssh-ed25519 AAAAC3NzaC1lZDI1NTE5"));
  EXPECT_EQ(readFile(path), old + "[10.0.0.1]:2222 ssh-ed25519 AAAAC3NzaC1lZDI1NTE5\n");
  testing::RemoveAll(home);
}

}  // namespace
}  // namespace tarvix::ai::ssh_test
