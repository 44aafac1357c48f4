/*
 * Checks commands that put off their own setup (SetLazyInit) or the building of their children
 * (SetLazyChildren) until something needs them. The tests count how often a builder runs, check
 * that merely looking does not trigger it, and compare a lazy command with one built ahead, which
 * must behave the same. Callbacks registered around the building (AfterInit, OnChildrenBuilt,
 * VisitTree) are checked for timing and order. The builders capture test variables by reference or
 * pointer, so those must live as long as the command can still call them.
 */
#include <gtest/gtest.h>

#include <map>

#include "cli/command/command.h"
#include "cli/command/command_testing.h"

namespace tarvix::command {
namespace {

TEST(LazyInit, RunsOnceOnFirstNeed) {
  struct Case {
    std::string name;
    // One way of needing the command's flags. The rows cover the accessors that must run the setup
    // first.
    std::function<void(Command&)> touch;
  };
  const std::vector<Case> cases = {
      {"Flags", [](Command& c) { c.Flags(); }},
      {"PersistentFlags", [](Command& c) { c.PersistentFlags(); }},
      {"LocalFlags", [](Command& c) { c.LocalFlags(); }},
      {"Flag", [](Command& c) { c.Flag("x"); }},
      {"HasAvailableFlags", [](Command& c) { c.HasAvailableFlags(); }},
      {"UseLine", [](Command& c) { c.UseLine(); }},
      {"EnsureInit", [](Command& c) { c.EnsureInit(); }},
  };
  for (const auto& c : cases) {
    auto cmd = Command::New();
    cmd->use = "thing";
    int runs = 0;
    std::string x;
    // Calling self.Flags() from inside the setup must not start the setup again, although the same
    // call from outside is what triggers it.
    cmd->SetLazyInit([&](Command& self) {
      ++runs;
      self.Flags().StringVar(&x, "x", "", "", "a flag");  // the accessors work inside
    });
    // Registering the function must not run it.
    EXPECT_FALSE(cmd->Initialized()) << c.name;
    EXPECT_EQ(runs, 0) << c.name;
    c.touch(*cmd);
    // The second touch shows that the setup is not repeated; a second run would also try to define
    // "x" again.
    c.touch(*cmd);
    EXPECT_EQ(runs, 1) << c.name;
    EXPECT_TRUE(cmd->Initialized()) << c.name;
    EXPECT_NE(cmd->Flags().Lookup("x"), nullptr) << c.name;
  }
}

TEST(LazyInit, AfterInitSeesTheCompletedCommand) {
  struct Case {
    std::string name;
    bool lazy;
  };
  for (const auto& c : std::vector<Case>{{"lazy", true}, {"eager", false}}) {
    auto cmd = Command::New();
    cmd->use = "thing";
    std::string x;
    auto define = [&](Command& self) { self.Flags().StringVar(&x, "x", "", "", "a flag"); };
    if (c.lazy) {
      cmd->SetLazyInit(define);
    } else {
      define(*cmd);
    }
    std::vector<std::string> seen;
    // The callback lists the flags it can see, so the expected {"x"} proves two things: it ran
    // after the flag was defined, and it ran once, since a second call would give {"x", "x"}.
    cmd->AfterInit([&](Command& self) {
      for (const auto& f : self.Flags().InOrder()) seen.push_back(f->name);
    });
    // Checked for the lazy row alone; the eager row does not fix whether the callback runs at once
    // or at EnsureInit.
    if (c.lazy) EXPECT_TRUE(seen.empty()) << c.name;
    cmd->EnsureInit();
    EXPECT_EQ(seen, std::vector<std::string>{"x"}) << c.name;
  }
}

TEST(LazyInit, ParsesAndHelpsLikeAnEagerCommand) {
  auto build = [](bool lazy, std::string* x) {
    auto root = Command::New();
    root->use = "prog";
    auto cmd = Command::New();
    cmd->use = "thing";
    cmd->runE = [](Command&, const Args&) -> Error { return nullptr; };
    // Captures the pointer by value because the lazy command runs this after build has returned,
    // when a reference to the parameter x would dangle.
    auto define = [x](Command& self) { self.Flags().StringVar(x, "x", "", "d", "a flag"); };
    if (lazy) {
      cmd->SetLazyInit(define);
    } else {
      define(*cmd);
    }
    root->AddCommand(cmd);
    return root;
  };
  std::string xLazy, xEager;
  auto lazy = build(true, &xLazy);
  auto eager = build(false, &xEager);
  lazy->SetArgs({"thing", "--x", "v"});
  eager->SetArgs({"thing", "--x", "v"});
  auto out = std::make_shared<io::StringWriter>();
  lazy->SetOut(out);
  lazy->SetErr(out);
  eager->SetOut(out);
  eager->SetErr(out);
  // The error is the second half of the returned pair; false means that the run succeeded.
  EXPECT_FALSE(lazy->ExecuteContextC(Context::Background()).second);
  EXPECT_FALSE(eager->ExecuteContextC(Context::Background()).second);
  EXPECT_EQ(xLazy, "v");
  EXPECT_EQ(xEager, "v");
  // Besides parsing alike, both must print the same usage, which includes the flag defined by the
  // late setup.
  EXPECT_EQ(lazy->Commands().front()->UsageString(), eager->Commands().front()->UsageString());
}

// A root with a group whose two commands ("get", "list") are built on
// first need; builds counts how often the builder ran.
struct LazyTree {
  CommandPtr root = testing::NewCommand("prog", "", false);
  CommandPtr group = testing::NewCommand("group", "A group.", false);
  int builds = 0;
  std::string id;

  LazyTree() {
    // The builder captures this, so a LazyTree must stay where it was constructed; a copy's group
    // would count into the original and bind its flag there.
    group->SetLazyChildren([this](Command& self) {
      ++builds;
      auto get = testing::NewCommand("get", "Get a thing.");
      get->Flags().StringVar(&id, "id", "", "", "ID.");
      // Added as list, then get, while Commands() is expected to start with get: the children come
      // back ordered by name, not in the order they were added.
      self.AddCommands({testing::NewCommand("list", "List things."), get});
    });
    root->AddCommands({group, testing::NewCommand("version")});
  }
};

TEST(LazyChildren, BuiltOnceOnFirstNeed) {
  struct Case {
    std::string name;
    std::function<void(LazyTree&)> touch;
  };
  // Each row is one route that needs the children, from direct access to completion and a full
  // run. The root's usage belongs here too, because it must know whether the group has available
  // commands before it can list it.
  const std::vector<Case> cases = {
      {"Commands", [](LazyTree& t) { t.group->Commands(); }},
      {"Find below", [](LazyTree& t) { t.root->Find({"group", "get"}); }},
      {"available (not runnable)", [](LazyTree& t) { t.group->IsAvailableCommand(); }},
      {"help topic", [](LazyTree& t) { t.group->IsAdditionalHelpTopicCommand(); }},
      {"usage", [](LazyTree& t) { t.group->UsageString(); }},
      {"root usage", [](LazyTree& t) { t.root->UsageString(); }},
      {"suggestions", [](LazyTree& t) { t.group->SuggestionsFor("gte"); }},
      {"completion", [](LazyTree& t) { testing::Execute(*t.root, {"__complete", "group", ""}); }},
      {"execution", [](LazyTree& t) { testing::Execute(*t.root, {"group", "list"}); }},
      {"everything", [](LazyTree& t) { t.root->EnsureAllChildren(); }},
  };
  for (const auto& c : cases) {
    LazyTree t;
    // Reading the command itself or walking the built tree builds nothing.
    EXPECT_TRUE(t.group->HasSubCommands()) << c.name;
    // HasSubCommands answers yes while the children are still pending, and BuiltCommands shows
    // what exists without building. Code that must not trigger a build can rely on these two and
    // on WalkBuilt.
    EXPECT_TRUE(t.group->BuiltCommands().empty()) << c.name;
    int visited = 0;
    WalkBuilt(*t.root, [&](Command&) { ++visited; });
    // prog, group and version; the pending get and list are not visited.
    EXPECT_EQ(visited, 3) << c.name;
    EXPECT_TRUE(t.group->ChildrenPending()) << c.name;
    // Done twice so that a builder running on each need would show as a count of 2.
    c.touch(t);
    c.touch(t);
    EXPECT_EQ(t.builds, 1) << c.name;
    EXPECT_FALSE(t.group->ChildrenPending()) << c.name;
    ASSERT_EQ(t.group->Commands().size(), 2u) << c.name;
    EXPECT_EQ(t.group->Commands()[0]->CommandPath(), "prog group get") << c.name;
  }
}

TEST(LazyChildren, ListsFindsAndCompletesLikeABuiltGroup) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
  };
  // "grop" is a misspelling on purpose: the message and its suggestions must not depend on whether
  // the group was built.
  const std::vector<Case> cases = {
      {"group help", {"group"}},
      {"command", {"group", "get", "--id", "x"}},
      {"unknown word", {"grop"}},
      {"completion of the group", {"__complete", "group", ""}},
      {"completion of a flag", {"__complete", "group", "get", "--"}},
      {"help command", {"help", "group"}},
  };
  for (const auto& c : cases) {
    LazyTree lazy, built;
    // Builds this tree's group before the run, while the other still has to build it during the
    // run.
    built.group->EnsureChildren();
    auto a = testing::Execute(*lazy.root, c.args);
    auto b = testing::Execute(*built.root, c.args);
    EXPECT_EQ(a.out, b.out) << c.name;
    EXPECT_EQ(a.errText, b.errText) << c.name;
    // A run may end without a command, so the pointer is tested before its path is read.
    EXPECT_EQ(a.cmd ? a.cmd->CommandPath() : "", b.cmd ? b.cmd->CommandPath() : "") << c.name;
  }
}

TEST(LazyChildren, FunctionsRunOnEachBuiltGroupRootFirst) {
  LazyTree t;
  // A lazy group already inside the lazy one: built later, on its own.
  auto inner = testing::NewCommand("inner", "", false);
  inner->SetLazyChildren([](Command& self) { self.AddCommand(testing::NewCommand("leaf")); });
  // Adding a child to a group that is still pending does not build the group; the later call to
  // inner->Commands() does.
  t.group->AddCommand(inner);
  // One that the builder adds and needs at once: left to the enclosing group.
  auto used = testing::NewCommand("used", "", false);
  used->SetLazyChildren([](Command& self) { self.AddCommand(testing::NewCommand("leaf")); });
  // Takes the place of the builder set in the LazyTree constructor and keeps counting in t.builds.
  t.group->SetLazyChildren([&](Command& self) {
    ++t.builds;
    self.AddCommand(used);
    used->Commands();
  });
  std::vector<std::string> calls;
  // Callbacks on the root and on the group both hear of groups built below them, and the group's
  // also hears of the group itself.
  t.root->OnChildrenBuilt([&](Command& g) { calls.push_back("root:" + g.Name()); });
  t.group->OnChildrenBuilt([&](Command& g) { calls.push_back("group:" + g.Name()); });

  // Building inner builds its pending parent first.
  inner->Commands();
  // The parent's two calls come before inner's, and for each group the root's callback precedes
  // the group's. There is no entry for used: it was built while group's own builder was running,
  // so it is covered by the call for group.
  EXPECT_EQ(calls, (std::vector<std::string>{"root:group", "group:group", "root:inner", "group:inner"}));
  EXPECT_EQ(t.builds, 1);
  EXPECT_FALSE(used->ChildrenPending());
}

TEST(LazyChildren, VisitTreeReachesEveryCommandOnce) {
  LazyTree t;
  std::map<std::string, int> visits;
  // The function is called at once for commands that exist and kept for those built later: visits
  // gains get and list below without another VisitTree call. It therefore has to outlive the
  // building.
  VisitTree(*t.root, [&](Command& c) { ++visits[c.CommandPath()]; });
  EXPECT_EQ(visits, (std::map<std::string, int>{{"prog", 1}, {"prog group", 1}, {"prog version", 1}}));
  t.root->EnsureAllChildren();
  // The counts are still 1 for the three visited earlier, so building the rest does not visit them
  // again.
  EXPECT_EQ(visits, (std::map<std::string, int>{{"prog", 1},
                                                {"prog group", 1},
                                                {"prog group get", 1},
                                                {"prog group list", 1},
                                                {"prog version", 1}}));
}

}  // namespace
}  // namespace tarvix::command
