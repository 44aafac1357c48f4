// The tree the program runs builds areas and services on first entry; these
// tests hold it to the tree built whole before the passes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>

#include "cli/app/app.h"
#include "base/text/strings.h"
#include "cli/app/tree_dump_testing.h"
#include "cli/command/command_testing.h"
#include "cli/custom/docs/telemetry.h"
#include "cli/unknowncmd/unknowncmd.h"
#include "testing/process/cli_home.h"
#include "testing/process/home_of_its_own.h"

namespace tarvix::cli {
namespace {

using command::Command;

TEST(TreeBuildTest, TreeBuiltOnEntryIsTheTreeBuiltAtOnce) {
  auto atOnce = BuildRootCommand(TreeBuild::kAtOnce);
  auto onEntry = BuildRootCommand(TreeBuild::kOnEntry);
  onEntry->EnsureAllChildren();
  std::string expected = treedump::Dump(*atOnce);
  std::string got = treedump::Dump(*onEntry);
  // Compared as a whole, reported by command: the first that differs.
  if (got != expected) {
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    size_t start = expected.rfind("== ", at);
    ADD_FAILURE() << "first difference in:\n"
                  << expected.substr(start == std::string::npos ? 0 : start, at - start + 200) << "\nbuilt on entry:\n"
                  << got.substr(start == std::string::npos ? 0 : start, at - start + 200);
  }
  EXPECT_EQ(TelemetryCommandPaths(*onEntry), TelemetryCommandPaths(*atOnce));
  EXPECT_GT(expected.size(), 100000u) << "the whole tree was dumped";
}

// Built in a test program started with the caller's home, the tree loads
// the profiles file and writes its log in the run's own home: the caller's,
// which holds a profile whose endpoint nothing answers, stays as it was.
TEST(TreeBuildTest, ATestThatBuildsTheTreeLeavesTheCallersHomeAlone) {
  testing::CLIHome caller;
  caller.writeConfig("default: test\nprofiles:\n  test:\n    endpoint: 127.0.0.1:1\n");
  testing::HomeWatch watch(caller.path());
  std::vector<std::string> env;
  for (const auto& [name, value] : testing::IsolatedEnv(caller.path())) {
    // Started as ctest starts it, outside the CLI's test mode.
    if (name != "TARVIX_CLI_TEST") env.push_back(name + "=" + value);
  }
  EXPECT_EQ(testing::RunTestsInChild("TreeBuildTest.TreeBuiltOnEntryIsTheTreeBuiltAtOnce", env), 0);
  EXPECT_EQ(watch.Changes(), "");
}

// The groups along the path a run takes are built; all others wait.
TEST(TreeBuildTest, ARunBuildsOnlyTheGroupsOnItsPath) {
  struct Case {
    std::string name;
    command::Args args;
    bool execute;                 // executed (help and completion); else only found
    std::set<std::string> built;  // of the groups below that build on entry
  };
  const std::vector<Case> cases = {
      {"version", {"version"}, false, {}},
      {"root help", {"--help"}, true, {}},
      {"root completion", {"__complete", ""}, true, {}},
      {"area help", {"compute", "--help"}, true, {"tarvix compute"}},
      {"area completion", {"__complete", "compute", ""}, true, {"tarvix compute"}},
      {"a command", {"compute", "instance", "get", "--id", "x"}, false,
       {"tarvix compute", "tarvix compute instance"}},
      {"command help", {"compute", "instance", "get", "--help"}, true, {"tarvix compute", "tarvix compute instance"}},
      {"through an alias", {"compute", "v1", "disk"}, false, {"tarvix compute"}},
      {"a deprecated version", {"mk8s", "v1alpha1", "cluster", "get"}, false,
       {"tarvix mk8s", "tarvix mk8s v1alpha1 cluster"}},
      // Hand-written commands of an area come with the area.
      {"hand-written in an area", {"logging", "query", "--help"}, true, {"tarvix logging"}},
      {"hand-written beside generated", {"iam", "get-access-token", "--help"}, true, {"tarvix iam"}},
  };
  const std::vector<command::Args> groups = {
      {"compute"}, {"compute", "instance"}, {"compute", "disk"},
      {"mk8s"},    {"mk8s", "cluster"},     {"mk8s", "v1alpha1", "cluster"},
      {"iam"},     {"iam", "project"},      {"logging"},
  };
  ::setenv("TARVIX_NO_ALTERNATE_SCREEN", "1", 1);
  for (const auto& c : cases) {
    auto root = BuildRootCommand();
    if (c.execute) {
      (void)command::testing::Execute(*root, c.args);
    } else {
      (void)root->Find(c.args);
    }
    std::set<std::string> built;
    for (const auto& words : groups) {
      // Looked up among the built commands only: the search builds nothing.
      Command* cur = root.get();
      for (size_t i = 0; cur != nullptr && !cur->ChildrenPending() && i < words.size(); ++i) {
        Command* next = nullptr;
        for (const auto& child : cur->BuiltCommands()) {
          if (child->Name() == words[i]) next = child.get();
        }
        ASSERT_NE(next, nullptr) << c.name << ": " << words[i];
        cur = next;
      }
      if (!cur->ChildrenPending()) built.insert(cur->CommandPath());
    }
    EXPECT_EQ(built, c.built) << c.name;
  }
  ::unsetenv("TARVIX_NO_ALTERNATE_SCREEN");
}

// What observe makes of each line on a fresh tree built at once and on one
// built on entry.
void expectSameOnBothTrees(const std::vector<command::Args>& lines,
                           const std::function<std::string(Command& root, const command::Args& line)>& observe) {
  for (const auto& line : lines) {
    std::string name = text::Join(line, " ");
    std::string atOnce = observe(*BuildRootCommand(TreeBuild::kAtOnce), line);
    std::string onEntry = observe(*BuildRootCommand(TreeBuild::kOnEntry), line);
    EXPECT_EQ(onEntry, atOnce) << name;
    EXPECT_NE(atOnce.find_first_not_of("|\n-"), std::string::npos) << name << ": nothing seen";
  }
}

TEST(TreeBuildTest, InvocationsSeeTheSameTree) {
  ::setenv("TARVIX_NO_ALTERNATE_SCREEN", "1", 1);
  expectSameOnBothTrees(
      {
          {"--help"},
          {"compute", "--help"},
          {"compute", "instance", "get", "--help"},
          {"compute", "v1", "--help"},
          {"mk8s", "v1alpha1", "cluster", "--help"},
          {"help", "mk8s", "node-group"},
          {"iam", "--help"},
          {"iam", "v2", "--help"},
          {"logging", "--help"},
          {"ai", "v1", "job", "--help"},
          {"__complete", ""},
          {"__complete", "compute", ""},
          {"__complete", "compute", "v1", ""},
          {"__complete", "compute", "instance", "get", "--"},
          {"__complete", "compute", "instance", "--format", ""},
          {"__complete", "mk8s", "cluster", "create", "--"},
          {"__complete", "help", "compute", ""},
          {"__complete", "iam", ""},
          {"__complete", "logging", "q"},
      },
      [](Command& root, const command::Args& line) {
        auto outcome = command::testing::Execute(root, line);
        return outcome.out + "\n--\n" + outcome.errText + "\n--\n" + (outcome.err ? outcome.err.Message() : "");
      });
  ::unsetenv("TARVIX_NO_ALTERNATE_SCREEN");
}

TEST(TreeBuildTest, UnknownCommandsAndTelemetryPathsAreTheSame) {
  expectSameOnBothTrees(
      {
          {"compute", "instanse", "get"},
          {"compute", "instance", "gett"},
          {"mk8s", "v1alpha1", "clustr"},
          {"compute", "instance", "get", "--ide", "x"},
          {"compute", "v1", "instance", "list"},
          {"mk8s", "node-group", "list", "--parent-id", "p"},
      },
      [](Command& root, const command::Args& line) {
        auto [at, err] = PreflightUnknownCommand(root, line);
        return (at ? at->CommandPath() : "") + "|" + (err ? err.Message() : "") + "|" +
               TelemetryCommandPathFromArgs(&root, line);
      });
}

}  // namespace
}  // namespace tarvix::cli
