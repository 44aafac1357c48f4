// The test program's run in a home of its own, shown on runs of this
// program started with a home made here: a test that writes into the home
// the program was started with fails, and the caller's settings stay out of
// what the tests see.
#include "testing/process/home_of_its_own.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/env/env.h"
#include "sdk/config/reader/vm_profile.h"
#include "testing/process/process.h"

namespace tarvix::testing {
namespace {

namespace sfs = std::filesystem;

// Set in the runs these tests start: what the child does, and the file of
// the home it was started with that it does it to.
constexpr char kActionVar[] = "TARVIX_TEST_HOME_ACTION";
constexpr char kTargetVar[] = "TARVIX_TEST_HOME_TARGET";

std::string variable(const char* name) {
  const char* value = ::getenv(name);
  return value == nullptr ? "" : value;
}

// A home as a user's looks: profiles, a log, a kubeconfig, SSH's files and
// a shell's history.
void fillHome(const std::string& home) {
  sfs::create_directories(home + "/.tarvix/logs");
  sfs::create_directories(home + "/.kube/cache");
  sfs::create_directories(home + "/.ssh");
  std::ofstream(home + "/.tarvix/config.yaml") << "default: p\nprofiles:\n  p:\n    endpoint: 127.0.0.1:1\n";
  std::ofstream(home + "/.tarvix/logs/cli-1.log") << "an old record\n";
  std::ofstream(home + "/.kube/config") << "apiVersion: v1\nkind: Config\n";
  std::ofstream(home + "/.ssh/config") << "Host x\n";
  std::ofstream(home + "/.ssh/known_hosts") << "x ssh-ed25519 AAAA\n";
  std::ofstream(home + "/.bash_history") << "ls\n";
}

// This program, run with the one test of filter and HOME set to home.
ProcessResult runChild(const std::string& filter, const std::string& home,
                       const std::map<std::string, std::string>& extra) {
  ProcessOptions o;
  o.args = {"--gtest_filter=" + filter};
  o.env = IsolatedEnv(home);
  // Started as ctest starts it, outside the CLI's test mode.
  o.env.erase("TARVIX_CLI_TEST");
  for (const auto& [k, v] : extra) o.env[k] = v;
  return RunProcess("/proc/self/exe", o);
}

TEST(HomeOfItsOwnChild, ActsOnTheHomeItWasStartedWith) {
  const std::string action = variable(kActionVar), target = variable(kTargetVar);
  if (action.empty()) GTEST_SKIP() << "runs as a child of HomeOfItsOwn.AWriteIntoTheStartingHomeFailsTheTest";
  if (action == "create" || action == "rewrite" || action == "append") {
    const int flags = O_WRONLY | (action == "create" ? O_CREAT | O_EXCL : action == "rewrite" ? O_TRUNC : O_APPEND);
    const int fd = ::open(target.c_str(), flags, 0600);
    ASSERT_GE(fd, 0) << target;
    EXPECT_EQ(::write(fd, "new\n", 4), 4);
    ::close(fd);
  } else if (action == "remove") {
    EXPECT_EQ(::unlink(target.c_str()), 0) << target;
  } else if (action == "chmod") {
    EXPECT_EQ(::chmod(target.c_str(), 0644), 0) << target;
  } else if (action == "read") {
    // Reading the caller's files leaves them as they were, and the run's
    // own home takes what is written.
    std::ifstream in(target);
    EXPECT_TRUE(in.good()) << target;
    sfs::create_directories(variable("HOME") + "/.tarvix/logs");
    std::ofstream(variable("HOME") + "/.tarvix/logs/cli-2.log") << "a record\n";
  }
}

TEST(HomeOfItsOwn, AWriteIntoTheStartingHomeFailsTheTest) {
  struct Case {
    std::string name, action, target;  // the target below the home
    std::vector<std::string> changes;  // reported; none: the run passes
  };
  const std::vector<Case> cases = {
      {"a new log", "create", ".tarvix/logs/cli-2.log", {"changed .tarvix/logs", "added .tarvix/logs/cli-2.log"}},
      {"a kubeconfig rewritten in place", "rewrite", ".kube/config", {"changed .kube/config"}},
      {"a known host appended", "append", ".ssh/known_hosts", {"changed .ssh/known_hosts"}},
      {"a file beside the home's own", "create", "kubeconfig", {"added kubeconfig"}},
      {"a file removed", "remove", ".ssh/config", {"removed .ssh/config"}},
      {"a mode changed", "chmod", ".tarvix/config.yaml", {"changed .tarvix/config.yaml"}},
      {"only read", "read", ".tarvix/config.yaml", {}},
      // What the caller's shell and kubectl change while the suite runs.
      {"a shell's history", "append", ".bash_history", {}},
      {"a cache below kubectl's folder", "create", ".kube/cache/discovery.json", {}},
  };
  for (const Case& c : cases) {
    const std::string home = MakeTempDir();
    fillHome(home);
    const ProcessResult r = runChild("HomeOfItsOwnChild.ActsOnTheHomeItWasStartedWith", home,
                                     {{kActionVar, c.action}, {kTargetVar, home + "/" + c.target}});
    const std::string report = "the home this program was started with, " + home + ", changed while the test ran:\n";
    if (c.changes.empty()) {
      EXPECT_EQ(r.exitCode, 0) << c.name << ":\n" << r.out << r.err;
      EXPECT_EQ(r.out.find(report), std::string::npos) << c.name << ":\n" << r.out;
    } else {
      EXPECT_EQ(r.exitCode, 1) << c.name << ":\n" << r.out << r.err;
      std::string lines;
      for (const std::string& change : c.changes) lines += (lines.empty() ? "" : "\n") + change;
      EXPECT_NE(r.out.find(report + lines + "\n"), std::string::npos) << c.name << ":\n" << r.out;
      EXPECT_NE(r.out.find("[  FAILED  ] HomeOfItsOwnChild.ActsOnTheHomeItWasStartedWith"), std::string::npos)
          << c.name << ":\n"
          << r.out;
    }
    RemoveAll(home);
  }
}

TEST(HomeOfItsOwnChild, SeesNoneOfTheCallersSettings) {
  const std::string starting = variable(kTargetVar);
  if (starting.empty()) GTEST_SKIP() << "runs as a child of HomeOfItsOwn.TheCallersSettingsStayOutside";
  const std::string home = variable("HOME");
  EXPECT_NE(home, starting);
  EXPECT_TRUE(sfs::is_directory(home)) << home;
  EXPECT_TRUE(sfs::is_empty(home)) << home;
  for (const char* name : {"KUBECONFIG", "DOCKER_CONFIG", "SSH_AUTH_SOCK", "AWS_PROFILE", "AWS_ACCESS_KEY_ID",
                           "XDG_CONFIG_HOME", "HISTFILE", "TARVIX_IAM_TOKEN", "TARVIX_PROFILE"}) {
    EXPECT_EQ(::getenv(name), nullptr) << name;
  }
  // The CLI in its test mode: no address of a metadata service to probe.
  EXPECT_EQ(variable("TARVIX_CLI_TEST"), "1");
  EXPECT_EQ(config::DefaultMetadataTokenEndpoint(*env::ProcessEnv()), "");
  EXPECT_EQ(config::DefaultMetadataTokenFile(*env::ProcessEnv()), "");
}

TEST(HomeOfItsOwn, TheCallersSettingsStayOutside) {
  const std::string home = MakeTempDir();
  fillHome(home);
  const ProcessResult r = runChild("HomeOfItsOwnChild.SeesNoneOfTheCallersSettings", home,
                                   {{kTargetVar, home},
                                    {"KUBECONFIG", home + "/.kube/config"},
                                    {"DOCKER_CONFIG", home + "/.docker"},
                                    {"SSH_AUTH_SOCK", home + "/agent.sock"},
                                    {"AWS_PROFILE", "mine"},
                                    {"AWS_ACCESS_KEY_ID", "AKIA0000"},
                                    {"XDG_CONFIG_HOME", home + "/.config"},
                                    {"HISTFILE", home + "/.bash_history"},
                                    {"TARVIX_IAM_TOKEN", "callers-token"},
                                    {"TARVIX_PROFILE", "p"}});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[       OK ] HomeOfItsOwnChild.SeesNoneOfTheCallersSettings"), std::string::npos) << r.out;
  RemoveAll(home);
}

}  // namespace
}  // namespace tarvix::testing
