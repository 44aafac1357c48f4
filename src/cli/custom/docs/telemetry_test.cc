/*
 * Checks the dotted paths against one small command tree, once from typed arguments and once as
 * the full list. Tree holds the features that matter: persistent flags with and without values,
 * usable and unusable aliases, a hidden command, and a group reached by a second route.
 */
#include "cli/custom/docs/telemetry.h"

#include <gtest/gtest.h>

#include "cli/aliasing/aliasing.h"

namespace tarvix::cli {
namespace {

using command::Args;
using command::Command;
using command::CommandPtr;

// Has no run function, so a path that ends here must come out empty.
CommandPtr group(const std::string& name) {
  auto c = Command::New();
  c->use = name;
  return c;
}

CommandPtr leaf(const std::string& name) {
  auto c = group(name);
  c->runE = [](Command&, const Args&) { return Error(); };
  return c;
}

// The root's flags write into the three variables through their addresses, so a Tree must stay
// where it was built while its commands are in use.
struct Tree {
  CommandPtr root = group("tarvix");
  CommandPtr compute = group("compute");
  CommandPtr instance = group("instance");
  CommandPtr disk = group("disk");
  CommandPtr get = leaf("get");
  CommandPtr list = leaf("list");
  CommandPtr diskGet = leaf("get");
  CommandPtr hidden = leaf("secret");
  std::string profile, format;
  bool debug = false;

  Tree() {
    root->PersistentFlags().StringVar(&profile, "profile", "p", "", "");
    root->PersistentFlags().StringVar(&format, "format", "", "yaml", "");
    root->PersistentFlags().BoolVar(&debug, "debug", "", false, "");
    // Only "ls" can be typed as one word; the other two must show up in no path.
    list->aliases = {"ls", "two words", ""};
    hidden->hidden = true;
    instance->AddCommands({get, list});
    disk->AddCommand(diskGet);
    compute->AddCommands({instance, disk, hidden});
    root->AddCommand(compute);
    auto v1 = group("v1");
    compute->AddCommand(v1);
    // The alias makes the children of instance reachable below v1 too, with "v1" kept in their
    // paths.
    v1->AddCommand(aliasing::NewAlias(*instance, "instance"));
  }
};

TEST(TelemetryCommandPathTest, FromArgs) {
  struct Case {
    Args args;
    std::string want;
  };
  // An unknown flag is taken to have a value: in "--unknown get list" the word "get" is swallowed
  // and "list" is the command. The same holds for "-z".
  const Case cases[] = {
      {{}, ""},
      {{"--", "compute"}, ""},
      {{"compute", "instance", "get", "id-1"}, "compute.instance.get"},
      {{"--profile", "dev", "--format", "json", "compute", "instance", "list"}, "compute.instance.list"},
      {{"-p", "dev", "compute", "instance", "list"}, "compute.instance.list"},
      {{"--format=json", "compute", "instance", "list"}, "compute.instance.list"},
      {{"--debug", "compute", "instance", "ls"}, "compute.instance.ls"},
      {{"compute", "instance"}, ""},
      {{"compute", "v1", "instance", "get"}, "compute.v1.instance.get"},
      {{"compute", "instance", "--unknown", "get", "list"}, "compute.instance.list"},
      {{"compute", "instance", "-z", "get", "list"}, "compute.instance.list"},
      {{"nope"}, ""},
  };
  for (const auto& c : cases) {
    // A fresh tree per case, so flag values set by one cannot reach the next.
    Tree t;
    EXPECT_EQ(TelemetryCommandPathFromArgs(t.root.get(), c.args), c.want) << ::testing::PrintToString(c.args);
  }
  EXPECT_EQ(TelemetryCommandPathFromArgs(nullptr, {"x"}), "");
}

TEST(TelemetryCommandPathTest, UnresolvableAliasGivesNoPath) {
  Tree t;
  auto broken = leaf("broken");
  // The target names no command in the tree, so the alias cannot be resolved even though it is
  // runnable itself.
  broken->annotations["alias_of"] = "compute nowhere";
  t.compute->AddCommand(broken);
  EXPECT_EQ(TelemetryCommandPathFromArgs(t.root.get(), {"compute", "broken"}), "");
}

TEST(TelemetryCommandPathsTest, EveryRouteSortedWithoutDuplicates) {
  Tree t;
  // The three names get, list and ls under two routes make six paths; disk.get and the hidden
  // command bring the list to eight.
  EXPECT_EQ(TelemetryCommandPaths(*t.root),
            (std::vector<std::string>{"compute.disk.get", "compute.instance.get", "compute.instance.list",
                                      "compute.instance.ls", "compute.secret", "compute.v1.instance.get",
                                      "compute.v1.instance.list", "compute.v1.instance.ls"}));
}

}  // namespace
}  // namespace tarvix::cli
