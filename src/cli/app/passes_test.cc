/*
 * Builds small command trees in memory, runs RunTreePasses over them and checks the names,
 * annotations, hooks and completions that result. Helpers make leaves and groups, and a group can
 * hold its children at once or build them on first entry, so that both ways can be compared. Trees
 * that must stop start-up are built and run inside EXPECT_DEATH, in a child process, so the abort
 * does not end the test run. Order matters throughout: annotations, hooks and flags are set before
 * the passes, results are read after them, and groups built on entry must be entered before their
 * commands can be checked.
 */
#include "cli/app/passes.h"

#include <gtest/gtest.h>

#include "cli/aliasing/aliasing.h"
#include "cli/app/tree_dump_testing.h"
#include "cli/api/root/groups.h"
#include "cli/completion/completion.h"
#include "cli/usage/schema_dispatch.h"

namespace tarvix::cli {
namespace {

using command::Command;
using command::CommandPtr;

// The argument hint after the space is not part of the name: leaf("get") is found in the tree as
// "get". The default Error() returned by runE means success, as in the other Error checks here.
CommandPtr leaf(const std::string& name, const std::string& shortDesc = "") {
  auto c = Command::New();
  c->use = name + " [id]";
  c->shortDesc = shortDesc;
  c->runE = [](Command&, const command::Args&) { return Error(); };
  return c;
}

// A small tree shaped like the generated one: areas with version groups.
struct Tree {
  // Each member shares ownership with the tree. The passes move commands and detach empty groups,
  // and these pointers stay valid meanwhile, so a test can compare addresses to tell a moved
  // original from an alias of it.
  CommandPtr root = api::NewGroup("tarvix");
  CommandPtr iam = api::NewGroup("iam");
  CommandPtr iamV1 = api::NewGroup("v1");
  CommandPtr profile = api::NewGroup("profile");
  CommandPtr profileGet = leaf("get", "Get the caller's profile");
  CommandPtr compute = api::NewGroup("compute");
  CommandPtr computeV1 = api::NewGroup("v1");
  CommandPtr instance = api::NewGroup("instance");
  CommandPtr instanceGet = leaf("get");
  CommandPtr sched = api::NewGroup("sched");

  Tree() {
    profile->shortDesc = "Profiles";
    instance->shortDesc = "Manage instances";
    // The leading words are a path that starts at the group holding the command, and the last word
    // is the new name. From profile, ".." climbs to v1, so this asks for "iam v1 whoami".
    profileGet->annotations["nonlocal_aliases_unprocessed"] = ".. whoami";
    profile->AddCommand(profileGet);
    iamV1->AddCommand(profile);
    iam->AddCommand(iamV1);
    instance->AddCommand(instanceGet);
    computeV1->AddCommand(instance);
    // This v1alpha1 has no commands and should go, while its sibling v1 has some and keeps compute
    // alive.
    compute->AddCommands({computeV1, api::NewGroup("v1alpha1")});
    // sched holds nothing but groups, down to an empty v1alpha1. It can go only after hivetender
    // and legacy have gone, which needs a children-first walk.
    auto legacy = api::NewGroup("legacy");
    auto ht = api::NewGroup("hivetender");
    ht->AddCommand(api::NewGroup("v1alpha1"));
    legacy->AddCommand(ht);
    sched->AddCommand(legacy);
    root->AddCommands({iam, compute, sched});
  }

  // Gives null unless every word was matched. Find may stop at the deepest group it knows and hand
  // back the remaining words, so a non-empty rest also counts as not found.
  Command* find(const command::Args& words) {
    auto [cmd, rest, err] = root->Find(words);
    if (err || !rest.empty()) return nullptr;
    return cmd;
  }
};

// The passes build on each other here. The non-local alias first lands in "iam v1"; flattening
// then lifts the contents of v1 into iam and leaves aliases behind. So whoami is reachable both as
// "iam whoami" and as "iam v1 whoami", and both lead to the one profile get.
TEST(TreePassesTest, AliasesFlatteningAndRemoval) {
  Tree t;
  RunTreePasses(*t.root);

  Command* whoami = t.find({"iam", "whoami"});
  ASSERT_NE(whoami, nullptr);
  // alias_of leaves out the root's name, while the help text and the real paths below include it.
  // It also names the original's place after flattening, without v1.
  EXPECT_EQ(whoami->annotations["alias_of"], "iam profile get");
  EXPECT_EQ(whoami->shortDesc, "An alias of \"tarvix iam profile get\" \u2014 Get the caller's profile.");
  Command* v1Whoami = t.find({"iam", "v1", "whoami"});
  ASSERT_NE(v1Whoami, nullptr);
  // The alias left in v1 must resolve all the way to the real command, not stop at another alias.
  EXPECT_EQ(aliasing::ResolveOriginal(v1Whoami), t.profileGet.get());
  // The recorded path is where the alias was first placed, before flattening, and the unprocessed
  // annotation is gone, so the alias is not made a second time.
  EXPECT_EQ(t.profileGet->annotations["nonlocal_aliases_realpaths"], "tarvix iam v1 whoami");
  EXPECT_EQ(t.profileGet->annotations.count("nonlocal_aliases_unprocessed"), 0u);

  // The original itself has moved up, so the address is the same. The command under v1 checked
  // next is the alias.
  EXPECT_EQ(t.find({"compute", "instance", "get"}), t.instanceGet.get());
  Command* v1Instance = t.find({"compute", "v1", "instance"});
  ASSERT_NE(v1Instance, nullptr);
  EXPECT_EQ(v1Instance->annotations["alias_of"], "compute instance");
  EXPECT_EQ(v1Instance->shortDesc, "An alias of \"tarvix compute instance\" \u2014 Manage instances.");
  EXPECT_EQ(t.find({"compute", "v1alpha1"}), nullptr) << "empty version group removed";
  EXPECT_EQ(t.find({"sched"}), nullptr) << "placeholder area removed bottom-up";

  // Default hooks: ordinary commands and groups get them, aliases do not.
  EXPECT_TRUE(t.instanceGet->preRunE);
  EXPECT_TRUE(t.compute->preRunE);
  EXPECT_TRUE(t.root->postRun);
  EXPECT_FALSE(whoami->preRunE);
}

// The alias ". shortcut" lands beside its original in area. Once the empty original is removed,
// the alias would lead nowhere, so it must go too, leaving keep as the only command.
TEST(TreePassesTest, AliasOfRemovedOriginalIsRemoved) {
  auto root = api::NewGroup("tarvix");
  auto area = api::NewGroup("area");
  auto empty = api::NewGroup("empty");
  empty->annotations["nonlocal_aliases_unprocessed"] = ". shortcut";
  auto keep = leaf("keep");
  area->AddCommands({empty, keep});
  root->AddCommand(area);
  RunTreePasses(*root);
  for (const auto& c : area->Commands()) EXPECT_NE(c->Name(), "shortcut");
  for (const auto& c : area->Commands()) EXPECT_NE(c->Name(), "empty");
  EXPECT_EQ(area->Commands().size(), 1u);
}

TEST(TreePassesTest, OwnHooksAndExcludedCommandsKeepTheirs) {
  auto root = api::NewGroup("tarvix");
  auto own = leaf("own");
  bool ran = false;
  own->preRun = [&](Command&, const command::Args&) { ran = true; };
  auto profile = Command::New();
  profile->use = "profile";
  auto create = leaf("create");
  profile->AddCommand(create);
  auto version = leaf("version");
  root->AddCommands({own, profile, version});
  RunTreePasses(*root);
  // An existing preRun keeps the default preRunE out, yet postRun was free and is still filled:
  // each side is decided separately.
  EXPECT_FALSE(own->preRunE);
  EXPECT_TRUE(own->postRun);
  // create under profile and the version command are excluded by where they sit or what they are
  // called, as neither has hooks of its own.
  EXPECT_FALSE(create->preRunE);
  EXPECT_FALSE(create->postRun);
  EXPECT_FALSE(version->preRunE);
  EXPECT_FALSE(profile->preRunE);
}

// The pass wraps the command's own argument check. The wrapper must pass the message on unchanged
// and still return no error when the count is right.
TEST(TreePassesTest, PositionalErrorsBecomeBadInput) {
  auto root = api::NewGroup("tarvix");
  auto one = leaf("one");
  one->args = command::ExactArgs(1);
  root->AddCommand(one);
  RunTreePasses(*root);
  Error err = one->args(*one, {});
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), "accepts 1 arg(s), received 0");
  EXPECT_FALSE(one->args(*one, {"x"}));
}

TEST(TreePassesTest, LeafCompletionOffersFlagsNotYetGiven) {
  auto root = api::NewGroup("tarvix");
  bool debug = false;
  root->PersistentFlags().BoolVar(&debug, "debug", "", false, "debug");
  auto get = leaf("get");
  std::string name;
  std::vector<std::string> labels;
  get->Flags().StringVar(&name, "name", "", "", "name");
  get->Flags().StringSliceVar(&labels, "labels", "", {}, "labels");
  root->AddCommand(get);
  RunTreePasses(*root);
  // The passes install this function on the leaf, but it looks at the flags only when called. That
  // is why flags set after the passes still count.
  ASSERT_TRUE(get->validArgsFunction);
  ASSERT_FALSE(get->Flags().Set("name", "x"));
  ASSERT_FALSE(get->Flags().Set("labels", "a"));
  auto [candidates, directive] = get->validArgsFunction(*get, {}, "");
  // name was given and is dropped. labels was given too but is a slice flag, which may be
  // repeated, so it is still offered, as is the inherited debug that was not given.
  EXPECT_EQ(candidates, (std::vector<std::string>{"--debug", "--labels"}));
  EXPECT_EQ(directive, command::ShellCompDirectiveNoFileComp);
}

// What each flag completes with once the passes ran: the region list for
// --region, nothing and no file names for any other, and the completion a
// flag was given before for one that had it; for the commands built before
// the passes and for those whose flags are made later, their own flags and
// persistent ones alike.
TEST(TreePassesTest, EveryFlagCompletesWithItsOwnOrTheDefault) {
  SetCompletionConfigSource(
      {nullptr, [](Command&) -> Result<std::string> { return std::string("api.example:443"); }});
  auto root = api::NewGroup("tarvix");
  // Static so that the capture-free lambda below can name it, and so that the flags bound to it
  // keep a valid target. The tests here check completions, not the stored value, so all flags can
  // share it.
  static std::string value;
  root->PersistentFlags().StringVar(&value, "region", "", "", "region");
  root->PersistentFlags().StringVar(&value, "profile", "", "", "profile");
  auto own = leaf("own");
  own->Flags().StringVar(&value, "format", "", "", "format");
  // Registered before the passes, so they must leave it alone. The later check expects its
  // directive 0, not the default that turns file names off.
  ASSERT_FALSE(own->RegisterFlagCompletionFunc("format", command::FixedCompletions({"json", "yaml"}, 0)));
  auto late = leaf("late");
  // These flags do not exist while the passes walk the tree. Their completions have to be attached
  // when the flags are made.
  late->SetLazyInit([](Command& c) {
    c.Flags().StringVar(&value, "region", "", "", "region");
    c.Flags().StringVar(&value, "name", "", "", "name");
    c.PersistentFlags().StringVar(&value, "zone", "", "", "zone");
  });
  auto bare = leaf("bare");
  root->AddCommands({own, late, bare});
  RunTreePasses(*root);
  // A pass over every command makes no flag set for one that has none.
  EXPECT_EQ(bare->FlagsIfMade(), nullptr);
  EXPECT_EQ(bare->PersistentFlagsIfMade(), nullptr);

  // Candidate and description share one string, parted by a tab.
  const std::vector<std::string> regions = {"eu-north1\tFinland"};
  // typed is the partial word handed to the completion function: "eu-n" should give the region,
  // and "j" should give json but not yaml.
  struct Case {
    Command* cmd;
    const char* flag;
    const char* typed;
    std::vector<std::string> candidates;
    int directive;
  };
  // own has no region flag itself, so its row checks that the lookup reaches the root's persistent
  // flag. late declares its own region and must get the same list through its later-made flags.
  const Case cases[] = {
      {root.get(), "region", "eu-n", regions, command::ShellCompDirectiveNoFileComp},
      {root.get(), "profile", "", {}, command::ShellCompDirectiveNoFileComp},
      {own.get(), "format", "j", {"json"}, 0},
      {own.get(), "region", "eu-n", regions, command::ShellCompDirectiveNoFileComp},
      {late.get(), "region", "eu-n", regions, command::ShellCompDirectiveNoFileComp},
      {late.get(), "name", "", {}, command::ShellCompDirectiveNoFileComp},
      {late.get(), "zone", "", {}, command::ShellCompDirectiveNoFileComp},
  };
  for (const auto& c : cases) {
    command::CompletionFunc fn = c.cmd->GetFlagCompletionFunc(c.flag);
    ASSERT_TRUE(fn) << c.cmd->Name() << " --" << c.flag;
    auto [candidates, directive] = fn(*c.cmd, {}, c.typed);
    EXPECT_EQ(candidates, c.candidates) << c.cmd->Name() << " --" << c.flag;
    EXPECT_EQ(directive, c.directive) << c.cmd->Name() << " --" << c.flag;
  }
  // Given once: a later registration is refused as before.
  EXPECT_TRUE(late->RegisterFlagCompletionFunc("name", command::NoFileCompletions));
  // The source outlives this test, so it is cleared for the tests that follow.
  SetCompletionConfigSource({});
}

// One annotation to place on "tarvix area grp cmd" and the text expected on stderr. EXPECT_DEATH
// searches for the message as a regular expression, so a fragment is enough and each dot matches
// any character.
struct FatalCase {
  const char* name;
  const char* annotation;
  bool withChildren;
  const char* message;
};

TEST(TreePassesDeathTest, MalformedAliasesStopStartUp) {
  // Paths start at grp, the group holding cmd. One ".." is area, two are the root, and a third
  // would climb past it. In ". sibling" the dot stays in grp, where that name is taken. A wildcard
  // needs children to copy, and cmd is a leaf.
  const FatalCase cases[] = {
      {"empty piece", "a b||", false, "empty alias found in command \"tarvix area grp cmd\""},
      {"single word", "whoami", false, "single segment alias found in nonlocal aliases of \"tarvix area grp cmd\""},
      {"crosses top", ".. .. .. x", false, "alias \".. .. .. x\" crosses top-level command for command"},
      {"wildcard on leaf", ". *", false, "has no child commands, can't create wildcard alias"},
      {"conflict", ". sibling", false, "alias \"sibling\" for command \"tarvix area grp cmd\" conflicts with existing"},
  };
  for (const auto& c : cases) {
    EXPECT_DEATH(
        {
          auto root = api::NewGroup("tarvix");
          auto area = api::NewGroup("area");
          auto grp = api::NewGroup("grp");
          auto cmd = leaf("cmd");
          cmd->annotations["nonlocal_aliases_unprocessed"] = c.annotation;
          grp->AddCommands({cmd, leaf("sibling")});
          area->AddCommand(grp);
          root->AddCommand(area);
          RunTreePasses(*root);
        },
        c.message)
        << c.name;
  }
}

// alpha is read first and claims its name, so the error names beta, whose alias repeats it.
TEST(TreePassesDeathTest, DuplicateNamesStopStartUp) {
  EXPECT_DEATH(
      {
        auto root = api::NewGroup("tarvix");
        auto a = leaf("alpha");
        auto b = leaf("beta");
        b->aliases = {"alpha"};
        root->AddCommands({a, b});
        RunTreePasses(*root);
      },
      "command \"tarvix beta\" has duplicate name or alias \"alpha\"");
}

// Every clash of names and aliases among a group's commands stops start-up,
// naming the command whose name or alias comes second in name order.
TEST(TreePassesDeathTest, EveryClashOfNamesStopsStartUp) {
  struct Case {
    const char* name;
    std::vector<std::string> alphaAliases, betaAliases, gammaAliases;
    const char* message;
  };
  // Names are claimed command by command in name order. In the fourth case alpha claims "alpha"
  // and "gamma", beta claims "beta", and gamma then fails on its own name, though the alias at
  // fault belongs to alpha.
  const Case cases[] = {
      {"alias repeats its own name", {"alpha"}, {}, {}, "command \"tarvix alpha\" has duplicate name or alias \"alpha\""},
      {"two aliases", {"a"}, {}, {"a"}, "command \"tarvix gamma\" has duplicate name or alias \"a\""},
      {"later alias names an earlier command", {}, {}, {"beta"},
       "command \"tarvix gamma\" has duplicate name or alias \"beta\""},
      {"earlier alias names a later command", {"gamma"}, {}, {},
       "command \"tarvix gamma\" has duplicate name or alias \"gamma\""},
      {"one command's alias twice", {}, {"b", "b"}, {}, "command \"tarvix beta\" has duplicate name or alias \"b\""},
  };
  for (const auto& c : cases) {
    EXPECT_DEATH(
        {
          auto root = api::NewGroup("tarvix");
          auto alpha = leaf("alpha");
          auto beta = leaf("beta");
          auto gamma = leaf("gamma");
          alpha->aliases = c.alphaAliases;
          beta->aliases = c.betaAliases;
          gamma->aliases = c.gammaAliases;
          // Added out of name order: the check reads them in name order.
          root->AddCommands({gamma, alpha, beta});
          RunTreePasses(*root);
        },
        c.message)
        << c.name;
  }
}

// A group that holds its children at once, or builds them on first entry.
CommandPtr group(const std::string& name, bool lazy, std::function<std::vector<CommandPtr>()> children) {
  auto g = api::NewGroup(name);
  // Captures children by value, because a lazy group calls this long after group() has returned.
  auto add = [children](Command& self) {
    for (const auto& c : children()) self.AddCommand(c);
  };
  if (lazy) {
    g->SetLazyChildren(add);
  } else {
    add(*g);
  }
  return g;
}

// Changes the command in place and returns the same pointer, so a caller may ignore the result.
// The annotation must be set before the passes reach the command.
CommandPtr withNonlocalAlias(CommandPtr cmd, const std::string& alias) {
  cmd->annotations["nonlocal_aliases_unprocessed"] = alias;
  return cmd;
}

CommandPtr hidden(CommandPtr cmd) {
  cmd->hidden = true;
  return cmd;
}

// Each pass over groups that build their commands on first entry: the tree,
// once wholly built, is the same as when it was built before the passes.
TEST(TreePassesTest, GroupsBuiltOnEntryEndUpAsBuiltAtOnce) {
  struct Case {
    const char* name;
    // Must make a fresh tree on each call, since the passes alter the tree they run over.
    std::function<CommandPtr(bool lazy)> build;
  };
  const Case cases[] = {
      {"non-local aliases and v1 flattening inside an area",
       [](bool lazy) {
         auto root = api::NewGroup("tarvix");
         // The alias climbs from profile to v1, which is still inside iam. That keeps it within
         // the group built on entry, as the passes require.
         root->AddCommand(group("iam", lazy, [] {
           return std::vector<CommandPtr>{group("v1", false, [] {
             return std::vector<CommandPtr>{group("profile", false, [] {
               return std::vector<CommandPtr>{withNonlocalAlias(leaf("get", "Get the caller's profile"), ".. whoami")};
             })};
           })};
         }));
         // v1 is built together with compute, not on its own entry, because flattening needs its
         // commands. instance may wait, as it is moved whole.
         root->AddCommand(group("compute", lazy, [lazy] {
           return std::vector<CommandPtr>{
               group("v1", false, [lazy] {
                 return std::vector<CommandPtr>{group("instance", lazy, [] {
                   return std::vector<CommandPtr>{leaf("get"), leaf("list")};
                 })};
               }),
               group("v1alpha1", false, [] { return std::vector<CommandPtr>{}; })};
         }));
         return root;
       }},
      {"wildcard alias and empty groups inside an area",
       [](bool lazy) {
         auto root = api::NewGroup("tarvix");
         // all is built with area because the wildcard needs its children: ". copies *" puts an
         // alias for each of them, here three, into copies, which starts out empty.
         root->AddCommand(group("area", lazy, [lazy] {
           auto shown = group("shown", lazy, [] { return std::vector<CommandPtr>{leaf("one"), leaf("two")}; });
           auto copies = group("copies", false, [] { return std::vector<CommandPtr>{}; });
           auto all = group("all", false, [] { return std::vector<CommandPtr>{leaf("three")}; });
           withNonlocalAlias(all, ". copies *");
           auto empty = group("empty", false, [] { return std::vector<CommandPtr>{group("v2", false, [] {
                                                     return std::vector<CommandPtr>{};
                                                   })}; });
           withNonlocalAlias(empty, ". shortcut");
           return std::vector<CommandPtr>{shown, copies, all, empty};
         }));
         // Not lazy in either tree: sched ends up with no commands, and a group built on entry
         // that does so stops start-up.
         root->AddCommand(group("sched", false, [] { return std::vector<CommandPtr>{group("legacy", false, [] {
                                                       return std::vector<CommandPtr>{};
                                                     })}; }));
         return root;
       }},
      {"hooks, argument checks and completions",
       [](bool lazy) {
         auto root = api::NewGroup("tarvix");
         static bool debug = false;
         root->PersistentFlags().BoolVar(&debug, "debug", "", false, "debug");
         root->AddCommand(group("profile", lazy, [] { return std::vector<CommandPtr>{leaf("create")}; }));
         // Mixes what the per-command passes treat differently: a command with its own hook, one
         // with an argument check, one with flags, a group with only a hidden command and a group
         // with a visible one.
         root->AddCommand(group("area", lazy, [lazy] {
           auto own = leaf("own");
           own->preRun = [](Command&, const command::Args&) {};
           auto one = leaf("one");
           one->args = command::ExactArgs(1);
           auto region = leaf("regional");
           // Static because the flags keep its address after this builder has returned.
           static std::string value;
           region->Flags().StringVar(&value, "region", "", "", "region");
           region->Flags().StringVar(&value, "name", "", "", "name");
           auto quiet = group("quiet", lazy, [] { return std::vector<CommandPtr>{hidden(leaf("secret"))}; });
           auto busy = group("busy", lazy, [] { return std::vector<CommandPtr>{leaf("visible")}; });
           return std::vector<CommandPtr>{own, one, region, quiet, busy};
         }));
         return root;
       }},
  };
  for (const auto& c : cases) {
    CommandPtr atOnce = c.build(false);
    RunTreePasses(*atOnce);
    CommandPtr onEntry = c.build(true);
    RunTreePasses(*onEntry);
    // Run after the passes, so that the waiting groups are built through the later route. Building
    // them earlier would make both trees alike from the start and prove nothing.
    onEntry->EnsureAllChildren();
    EXPECT_EQ(treedump::Dump(*onEntry), treedump::Dump(*atOnce)) << c.name;
  }
}

TEST(TreePassesTest, CommandsOfAGroupBuiltLaterKeepTheHelpTheirAncestorsHad) {
  // The classic help falls back on the help function a command had before
  // the passes: its own, else the nearest ancestor's as it was then, not as
  // the passes and the schema step left it (a group that cannot run only
  // notes a schema request in its help function).
  auto build = [](bool lazy) {
    auto root = api::NewGroup("tarvix");
    auto area = group("area", lazy, [] {
      auto get = leaf("get");
      get->annotations["generated_from_proto"] = "true";
      return std::vector<CommandPtr>{get};
    });
    area->runE = nullptr;
    // Completes its own arguments: it does not ask its children whether any can run.
    root->validArgsFunction = command::NoFileCompletions;
    // Set on area before the passes, so it is the nearest help function get can fall back on. It
    // prints the name of the command it is given, which shows that it ran for get and not for
    // area.
    area->SetHelpFunc([](Command& c, const command::Args&) { c.Print("the area's own help of " + c.Name()); });
    root->AddCommand(area);
    RunTreePasses(*root);
    (void)usage::InstallSchemaDispatch(*root, [](Command*) { return true; });
    return root;
  };
  for (bool lazy : {false, true}) {
    CommandPtr root = build(lazy);
    // Entering area by Find is what builds get in the lazy tree, after both the passes and the
    // schema step have already run over the rest.
    auto [get, rest, err] = root->Find({"area", "get"});
    ASSERT_FALSE(err);
    auto out = std::make_shared<io::StringWriter>();
    get->SetOut(out);
    ::setenv("TARVIX_OLD_HELP", "1", 1);
    get->GetHelpFunc()(*get, {"area", "get"});
    ::unsetenv("TARVIX_OLD_HELP");
    EXPECT_EQ(out->str(), "the area's own help of get") << (lazy ? "on entry" : "at once");
  }
}

// Groups built on entry have limits that groups built at once do not, and their commands must
// still meet the ordinary checks when they are finally built.
TEST(TreePassesDeathTest, GroupsBuiltOnEntryMustKeepToThemselves) {
  struct Case {
    const char* name;
    std::function<void(Command& root)> add;
    const char* message;
  };
  // In the first case ".." climbs from grp to area, outside the lazy group. In the second, v1 is
  // removed as empty and area has nothing left. In the third, flattening has to look inside a v1
  // that is not built yet.
  const Case cases[] = {
      {"an alias leaving the group",
       [](Command& root) {
         root.AddCommand(group("area", false, [] {
           return std::vector<CommandPtr>{group("grp", true, [] {
             return std::vector<CommandPtr>{withNonlocalAlias(leaf("get"), ".. shortcut")};
           })};
         }));
       },
       "alias \".. shortcut\" for command \"tarvix area grp get\" leaves \"tarvix area grp\""},
      {"a group left empty",
       [](Command& root) {
         root.AddCommand(group("area", true, [] {
           return std::vector<CommandPtr>{group("v1", false, [] { return std::vector<CommandPtr>{}; })};
         }));
       },
       "group \"tarvix area\" builds its commands on first entry but ended up with none"},
      {"a pass needing the commands",
       [](Command& root) {
         root.AddCommand(group("area", false, [] {
           return std::vector<CommandPtr>{group("v1", true, [] { return std::vector<CommandPtr>{leaf("get")}; })};
         }));
       },
       "group \"tarvix area v1\" was built during the tree passes"},
      {"duplicate names",
       [](Command& root) {
         root.AddCommand(group("area", true, [] {
           auto b = leaf("beta");
           b->aliases = {"alpha"};
           return std::vector<CommandPtr>{leaf("alpha"), b};
         }));
       },
       "command \"tarvix area beta\" has duplicate name or alias \"alpha\""},
  };
  for (const auto& c : cases) {
    // Both steps belong in the statement. A pass that needs unbuilt commands fails in
    // RunTreePasses, while a bad alias or a duplicate name inside a lazy group shows up only when
    // EnsureAllChildren builds it.
    EXPECT_DEATH(
        {
          auto root = api::NewGroup("tarvix");
          c.add(*root);
          RunTreePasses(*root);
          root->EnsureAllChildren();
        },
        c.message)
        << c.name;
  }
}

}  // namespace
}  // namespace tarvix::cli
