/*
 * Runs whole command trees through Execute and compares what they print: the default help against
 * stored text, inherited help and usage functions, and the built-in help and completion commands.
 * Execute returns an Outcome with the output, the error text and the error, which the checks read
 * separately. Trees are built anew for most runs, because a run leaves state such as flag values
 * behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cli/command/command.h"
#include "cli/command/command_testing.h"

namespace tarvix::command {
namespace {

using testing::Execute;
using testing::NewCommand;
using testing::Outcome;
using testing::Tree;

// The expected text in testdata/<name>; with TARVIX_UPDATE_GOLDEN set in the
// environment, `got` is written there first (review the diff before committing).
std::string golden(const std::string& name, const std::string& got) {
  const std::string path = std::string(TARVIX_SOURCE_DIR) + "/src/cli/command/testdata/" + name;
  // In this mode the comparison that follows reads back what was just written, so it passes
  // whatever the output is.
  if (std::getenv("TARVIX_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << got;
  // Binary mode on both sides keeps the bytes as they are, line ends included. A file that cannot
  // be opened reads as empty text, which then fails the comparison.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The tree of the other tests, with the parts help shows: aliases, an
// example, a hidden and a deprecated command, and a help topic.
Tree helpTree() {
  Tree t;
  // The trailing newline is deliberate input: default help trims it before adding its own blank
  // line.
  t.get->longDesc = "Get an instance by its ID.\nThe ID is printed by list.\n";
  t.get->example = "  tarvix compute instance get my-id";
  // Not runnable and without children, which makes it a help topic instead of a listed command.
  auto topic = NewCommand("networking", "About networks.", false);
  auto hidden = NewCommand("secret", "Hidden.");
  hidden->hidden = true;
  auto old = NewCommand("old", "Old.");
  old->deprecated = "use instance";
  t.compute->AddCommands({topic, hidden, old});
  return t;
}

TEST(Help, Golden) {
  struct Case {
    std::string name;
    Args args;
    std::string file;
  };
  // "help compute" and a bare "compute" share one file, so both routes must print the same text.
  // The unknown topic includes a backquote to exercise the quoting of names, and it too ends
  // without an error.
  const Case cases[] = {
      {"root", {"--help"}, "help_root.txt"},
      {"group through the help command", {"help", "compute"}, "help_compute.txt"},
      {"leaf", {"compute", "inst", "get", "-h"}, "help_get.txt"},
      {"group run alone", {"compute"}, "help_compute.txt"},
      {"unknown topic", {"help", "nope", "x`y"}, "help_unknown_topic.txt"},
  };
  for (const Case& c : cases) {
    Tree t = helpTree();
    Outcome o = Execute(*t.root, c.args);
    ASSERT_FALSE(o.err) << c.name << ": " << o.err.Message();
    EXPECT_EQ(o.out, golden(c.file, o.out)) << c.name;
    EXPECT_EQ(o.errText, "") << c.name;
  }
}

TEST(Help, FunctionsAreInheritedFromTheNearestAncestor) {
  Tree t = helpTree();
  t.root->SetHelpFunc([](Command& c, const Args&) { (void)c.OutOrStdout()->Write("root help for " + c.Name()); });
  // instance is nearer to get and list than the root is, so its function wins for them, while
  // compute still gets the root's.
  t.instance->SetHelpFunc([](Command& c, const Args&) { (void)c.OutOrStdout()->Write("group help for " + c.Name()); });
  t.root->SetUsageFunc([](Command& c) { return c.OutOrStderr()->Write("usage of " + c.Name()); });
  EXPECT_EQ(Execute(*t.root, {"compute", "instance", "get", "--help"}).out, "group help for get");
  EXPECT_EQ(Execute(*t.root, {"compute", "--help"}).out, "root help for compute");
  // Going through the help command must choose the same function as --help does.
  EXPECT_EQ(Execute(*t.root, {"help", "compute", "instance", "list"}).out, "group help for list");
  // get has no usage function of its own, so the root's is used; UsageString captures what it
  // writes to the stream.
  EXPECT_EQ(t.get->UsageString(), "usage of get");
}

TEST(Help, HelpCommandIsNotAvailableButListed) {
  Tree t = helpTree();
  (void)Execute(*t.root, {"version"});
  // Looked up after a run, since the built-in help command is not part of the tree as constructed.
  Command* help = std::get<0>(t.root->Find({"help"}));
  ASSERT_EQ(help->Name(), "help");
  EXPECT_FALSE(help->IsAvailableCommand());
  EXPECT_TRUE(std::get<0>(t.root->Find({"compute", "networking"}))->IsAdditionalHelpTopicCommand());
  EXPECT_FALSE(t.compute->IsAdditionalHelpTopicCommand());
}

TEST(Help, CompletionCommandOptions) {
  struct Case {
    std::string name;
    CompletionOptions opts;
    bool wantListed, wantNoDescFlag;
  };
  // Without descriptions there is nothing for --no-descriptions to switch off, so that option
  // removes the flag as well; disableNoDescFlag removes the flag but keeps the descriptions. A
  // hidden command is not listed, yet it still runs.
  const Case cases[] = {
      {"default", {}, true, true},
      {"hidden", {.hiddenDefaultCmd = true}, false, true},
      {"no descriptions at all", {.disableDescriptions = true}, true, false},
      {"no flag", {.disableNoDescFlag = true}, true, false},
  };
  for (const Case& c : cases) {
    // A fresh tree per execution: flag values stay set after a run.
    auto run = [&](Args args) {
      Tree t;
      t.root->completionOptions = c.opts;
      return Execute(*t.root, std::move(args));
    };
    Outcome o = run({"--help"});
    // The spaces around the word match a row of the command list, not a mention elsewhere in the
    // text.
    EXPECT_EQ(o.out.find("  completion ") != std::string::npos, c.wantListed) << c.name;
    o = run({"completion", "bash", "--help"});
    EXPECT_EQ(o.out.find("--no-descriptions") != std::string::npos, c.wantNoDescFlag) << c.name;
    o = run({"completion", "bash"});
    // The space and quote after __complete keep a longer command name with the same beginning from
    // matching.
    bool withDesc = o.out.find("\"${words[0]}\" __complete \"") != std::string::npos;
    EXPECT_EQ(withDesc, !c.opts.disableDescriptions) << c.name;
  }
  Tree t;
  t.root->completionOptions.disableDefaultCmd = true;
  EXPECT_EQ(Execute(*t.root, {"completion"}).err.Message(),
            "unknown command \"completion\" for \"tarvix\"\n\nDid you mean this?\n\tcompute\n");
}

TEST(Help, RootWithoutChildrenGetsNoBuiltInCommands) {
  auto root = NewCommand("solo", "Alone.");
  Args seen;
  // Without children, "compute" and "help" are ordinary arguments and must reach the root's own
  // function in order.
  root->run = [&](Command&, const Args& args) { seen = args; };
  Outcome o = Execute(*root, {"compute", "help"});
  ASSERT_FALSE(o.err) << o.err.Message();
  EXPECT_EQ(seen, (Args{"compute", "help"}));
  EXPECT_FALSE(root->HasSubCommands());
  // Unless the completion command is what the arguments call.
  o = Execute(*root, {"completion", "fish"});
  ASSERT_FALSE(o.err) << o.err.Message();
  EXPECT_NE(o.out.find("complete -c 'solo'"), std::string::npos);
}

}  // namespace
}  // namespace tarvix::command
