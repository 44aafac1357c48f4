/*
 * Tests aliases on a small tree in which "iam v1 profile" stands for "iam profile". The
 * canonicalising tests look only at rewritten arguments and the recorded aliases; the others
 * build, run or ask help of the alias itself. The process arguments are shared static state, so
 * the test that sets them clears them at the end.
 */
#include "cli/aliasing/aliasing.h"

#include <gtest/gtest.h>

namespace tarvix::aliasing {
namespace {

using command::Args;
using command::Command;
using command::CommandPtr;

// Has no run function, unlike leaf.
CommandPtr group(const std::string& name) {
  auto c = Command::New();
  c->use = name;
  return c;
}

CommandPtr leaf(const std::string& name) {
  auto c = Command::New();
  c->use = name;
  c->runE = [](Command&, const Args&) { return Error(); };
  return c;
}

TEST(SubsliceIndexTest, Cases) {
  struct Case {
    std::vector<std::string> list, pattern;
    int want;
  };
  // The overlapping cases matter most: in "a a a b" the match for "a a b" starts inside a partial
  // match, so a search that restarted after the failed words would miss it. An empty pattern gives
  // 0 even in an empty list.
  const Case cases[] = {
      {{"a", "b", "a", "b", "c"}, {"a", "b", "c"}, 2},
      {{"x", "y"}, {}, 0},
      {{}, {}, 0},
      {{"a"}, {"a", "b"}, -1},
      {{"a", "a", "a", "b"}, {"a", "a", "b"}, 1},
      {{"q"}, {"r"}, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SubsliceIndex(c.list, c.pattern), c.want) << ::testing::PrintToString(c.list);
  }
}

struct AliasTree {
  CommandPtr root = group("tarvix");
  CommandPtr iam = group("iam");
  CommandPtr profile = group("profile");
  CommandPtr get = leaf("get");
  CommandPtr v1 = group("v1");

  // The member initialisers have already created the commands. The alias is made last because
  // NewAlias reads the original's path, which is complete only once profile hangs below iam and
  // iam below the root.
  AliasTree() {
    profile->shortDesc = "Manage the profile";
    profile->AddCommand(get);
    iam->AddCommands({profile, v1});
    root->AddCommand(iam);
    v1->AddCommand(NewAlias(*profile, "profile"));
  }
};

TEST(CanonicalArgsTest, RewritesAliasesAndRecordsThem) {
  AliasTree t;
  Context ctx = Context::Background();
  // The alias sits in the middle: words before it are replaced with it, while "get" and the flags
  // after it are kept.
  auto res = CanonicalArgs(ctx, *t.root, {"iam", "v1", "profile", "get", "--format", "json", "x"});
  ASSERT_FALSE(res.err);
  EXPECT_EQ(res.args, (Args{"iam", "profile", "get", "--format", "json", "x"}));
  auto [used, present] = AliasesFromContext(res.ctx);
  ASSERT_TRUE(present);
  ASSERT_EQ(used.size(), 1u);
  EXPECT_EQ(used[0]->CommandPath(), "tarvix iam v1 profile");
  // UsedPath is asked about the original leaf, and the recorded alias turns its path back into the
  // typed one.
  EXPECT_EQ(UsedPath(res.ctx, *t.get), "tarvix iam v1 profile get");

  auto plain = CanonicalArgs(ctx, *t.root, {"iam", "profile", "get"});
  EXPECT_EQ(plain.args, (Args{"iam", "profile", "get"}));
  // With no alias used the context holds no list at all, rather than an empty one.
  EXPECT_FALSE(AliasesFromContext(plain.ctx).second);
  EXPECT_EQ(UsedPath(plain.ctx, *t.get), "tarvix iam profile get");
}

TEST(CanonicalArgsTest, CycleIsAnError) {
  auto root = group("tarvix");
  auto a = leaf("a");
  auto b = leaf("b");
  // The annotations are set by hand because NewAlias would resolve its target first and could not
  // build a cycle.
  a->annotations[kAliasOf] = "b";
  b->annotations[kAliasOf] = "a";
  root->AddCommands({a, b});
  auto res = CanonicalArgs(Context::Background(), *root, {"a"});
  ASSERT_TRUE(res.err);
  // The search goes from a to b and back to a, and the error names the command met twice.
  EXPECT_EQ(res.err.Message(), "command alias \"tarvix a\" refers to a cycle");
  EXPECT_EQ(ResolveOriginal(a.get()), nullptr);
}

TEST(NewAliasTest, CopiesSettingsAndDescribesOriginal) {
  AliasTree t;
  // Changed before NewAlias runs, since these settings are copied when the alias is made.
  t.get->hidden = true;
  t.get->deprecated = "use something else";
  t.get->annotations["x"] = "y";
  auto alias = NewAlias(*t.get, "fetch");
  // The original has no short description, so the dash and the text after it are left out.
  EXPECT_EQ(alias->shortDesc, "An alias of \"tarvix iam profile get\".");
  EXPECT_EQ(alias->annotations["alias_of"], "iam profile get");
  EXPECT_EQ(alias->annotations["x"], "y");
  EXPECT_TRUE(alias->hidden);
  EXPECT_EQ(alias->deprecated, "use something else");
  EXPECT_TRUE(alias->disableFlagParsing);
  EXPECT_FALSE(alias->preRunE);

  auto groupAlias = NewAlias(*t.profile, "profile");
  // Here the description follows the dash, and a single full stop ends the sentence.
  EXPECT_EQ(groupAlias->shortDesc, "An alias of \"tarvix iam profile\" \u2014 Manage the profile.");
}

TEST(NewAliasTest, RunningTheAliasRunsTheOriginal) {
  AliasTree t;
  Args seen;
  t.get->runE = [&](Command&, const Args& a) {
    seen = a;
    return Error();
  };
  // Goes through the alias of the group, so "get" reaches the alias as a plain argument and is
  // resolved in the second execution.
  t.root->SetArgs({"iam", "v1", "profile", "get", "id-1"});
  auto [executed, err] = t.root->ExecuteContextC(Context::Background());
  ASSERT_FALSE(err) << err.Message();
  // Only the words after the original's path arrive at its run function.
  EXPECT_EQ(seen, (Args{"id-1"}));
}

// Asked for help, an alias shows the help of the command that its path and
// the words after it name, with the run's context and the alias recorded.
TEST(NewAliasTest, HelpShowsTheHelpOfThePathItNames) {
  const ContextKey<std::string> runKey;
  struct Case {
    std::string name;
    Args given;        // the help function's arguments
    Args processArgs;  // the process's, read when none are given
    std::string wantShown;
    Args wantArgs;
  };
  const Case cases[] = {
      {"arguments given", {"iam", "v1", "profile", "get", "--help"}, {}, "get", {"iam", "profile", "get", "--help"}},
      {"the path found among the process arguments",
       {},
       {"--debug", "help", "iam", "v1", "profile", "get"},
       "get",
       {"iam", "profile", "get", "--help"}},
      {"the alias alone", {}, {"help", "iam", "v1", "profile"}, "profile", {"iam", "profile", "--help"}},
      {"the path not among the process arguments", {}, {"docs"}, "profile", {}},
  };
  for (const Case& c : cases) {
    AliasTree t;
    std::string shown;
    Args shownArgs;
    Context shownCtx;
    std::shared_ptr<io::Writer> shownOut;
    // Both possible targets record what they were called with, so a wrong choice shows up by name.
    for (Command* target : {t.get.get(), t.profile.get()}) {
      target->SetHelpFunc([&](Command& cmd, const Args& args) {
        shown = cmd.Name();
        shownArgs = args;
        shownCtx = cmd.GetContext();
        shownOut = cmd.OutOrStdout();
      });
    }
    // Only the root holds the run's context, as when `help` reaches the alias.
    t.root->SetContext(Context::Background().WithValue(runKey, std::string("run")));
    SetProcessArgs(c.processArgs);
    // The alias is the only child of v1.
    Command* alias = t.v1->Commands().front().get();
    ASSERT_FALSE(alias->HasContext());
    // A caller that sends the alias's help into memory gets it there.
    auto buffer = std::make_shared<io::StringWriter>();
    alias->SetOut(buffer);
    // Called directly, without executing the tree, so the alias has no context of its own and must
    // take the root's.
    alias->GetHelpFunc()(*alias, c.given);

    EXPECT_EQ(shown, c.wantShown) << c.name;
    EXPECT_EQ(shownArgs, c.wantArgs) << c.name;
    // Compares pointers: the target has to write to the very buffer given to the alias.
    EXPECT_EQ(shownOut, buffer) << c.name;
    // Neither command had a writer of its own before, so null proves that the temporary one was
    // removed.
    EXPECT_EQ(t.get->OwnOut(), nullptr) << c.name << ": the output is given back";
    EXPECT_EQ(t.profile->OwnOut(), nullptr) << c.name << ": the output is given back";
    const std::string* run = shownCtx.Value(runKey);
    EXPECT_TRUE(run != nullptr && *run == "run") << c.name << ": the run's context";
    // The recorded alias has to be the node from the tree, compared by address.
    auto [used, present] = AliasesFromContext(shownCtx);
    ASSERT_EQ(used.size(), 1u) << c.name;
    EXPECT_EQ(used[0], alias) << c.name;
  }
  // Leaves no arguments behind for tests that run later in this process.
  SetProcessArgs({});
}

}  // namespace
}  // namespace tarvix::aliasing
