/*
 * Checks how a command tree finds a command, merges flags from its ancestors, orders hooks and
 * refusals, and words its messages. Some tests call Command methods directly; others send a whole
 * line through Execute, whose Outcome carries the executed command, its error and the text written
 * to each stream. Table-driven tests build a new Tree per entry, because parsing leaves values and
 * changed marks in the flags and in the variables bound to them. Initializers belong to the
 * process and not to a tree, so the test that registers one has to reset them itself.
 */
#include "base/text/quote.h"
#include "cli/command/command.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/command/command_testing.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::command {
namespace {

using testing::Execute;
using testing::NewCommand;
using testing::Outcome;
using testing::Tree;

// Covers how Find tells command words from flag values without parsing: it needs to know which
// flags take a value, and it removes only the words that led to the command.
TEST(CommandFind, CommandAndRemainingArgs) {
  struct Case {
    std::string name;
    Args args;
    std::string wantPath;
    Args wantRest;
    std::string wantErr;
  };
  // In "compute --format compute instance" the second "compute" is the value of --format, so the
  // walk goes on to instance and the rest is "--format compute". --debug is known to be boolean,
  // so the word after it is still looked up as a command. An entry without wantErr expects no
  // error.
  const Case cases[] = {
      {"plain path", {"compute", "instance", "get", "my-id", "--format", "json"}, "tarvix compute instance get",
       {"my-id", "--format", "json"}},
      {"flags before the words keep their order", {"--format", "json", "compute", "instance", "get", "x"},
       "tarvix compute instance get", {"--format", "json", "x"}},
      {"flag value equal to a command word", {"compute", "--format", "compute", "instance"},
       "tarvix compute instance", {"--format", "compute"}},
      {"bool flag takes no value", {"--debug", "compute", "c"}, "tarvix compute", {"--debug", "c"}},
      {"aliases", {"c", "inst", "list"}, "tarvix compute instance list", {}},
      {"shorthand value", {"-f", "instance", "compute"}, "tarvix compute", {"-f", "instance"}},
      {"unknown long flag is taken to have a value", {"compute", "--nope", "x", "instance"},
       "tarvix compute instance", {"--nope", "x"}},
      {"flag=value", {"compute", "--format=x", "instance"}, "tarvix compute instance", {"--format=x"}},
      {"double dash stops the walk", {"compute", "--", "instance"}, "tarvix compute", {"--", "instance"}},
      {"unknown word under a group is an argument", {"compute", "nope"}, "tarvix compute", {"nope"}},
      {"no args", {}, "tarvix", {}},
      {"unknown word under the root", {"computr"}, "tarvix", {"computr"},
       "unknown command \"computr\" for \"tarvix\"\n\nDid you mean this?\n\tcompute\n"},
      {"unknown word after flags", {"--format", "json", "zzz"}, "tarvix", {"--format", "json", "zzz"},
       "unknown command \"zzz\" for \"tarvix\""},
  };
  for (const Case& c : cases) {
    Tree t;
    auto [cmd, rest, err] = t.root->Find(c.args);
    // Find gives a command even together with an error: for an unknown word it is the root, and
    // the rest is the full argument list. The check ends the test before a null pointer would be
    // used below.
    ASSERT_NE(cmd, nullptr) << c.name;
    EXPECT_EQ(cmd->CommandPath(), c.wantPath) << c.name;
    EXPECT_EQ(rest, c.wantRest) << c.name;
    // An empty Error has an empty message, so this one comparison covers both success and failure.
    EXPECT_EQ(err.Message(), c.wantErr) << c.name;
  }
}

// With a validator of its own the root accepts or refuses unknown words itself, so Find reports no
// error for the same "zzz" that is refused in the table above.
TEST(CommandFind, RootValidatorDecidesAboutUnknownWords) {
  Tree t;
  t.root->args = ArbitraryArgs();
  auto [cmd, rest, err] = t.root->Find({"zzz"});
  EXPECT_EQ(cmd, t.root.get());
  EXPECT_FALSE(err);
}

// Suggestions come from spelling distance or from an explicit suggestFor entry; being the
// beginning of a name gives no advantage.
TEST(CommandFind, Suggestions) {
  struct Case {
    std::string name, typed;
    std::vector<std::string> want;
  };
  // "comptue" has two letters swapped and is close enough to "compute". "vers" lacks three letters
  // of "version" and is not, although the name starts with it. "vm" resembles nothing and is
  // matched only through suggestFor.
  const Case cases[] = {
      {"distance", "comptue", {"compute"}},
      {"a beginning is as far as its spelling", "vers", {}},
      {"explicit suggestion", "vm", {"compute"}},
      {"too far", "xyzzy", {}},
  };
  for (const Case& c : cases) {
    Tree t;
    t.compute->suggestFor = {"vm"};
    EXPECT_EQ(t.root->SuggestionsFor(c.typed), c.want) << c.name;
  }
  Tree t;
  // Turning suggestions off removes the "Did you mean this?" part and leaves the error itself, for
  // a word that would otherwise get a suggestion.
  t.root->disableSuggestions = true;
  EXPECT_EQ(std::get<2>(t.root->Find({"comptue"})).Message(), "unknown command \"comptue\" for \"tarvix\"");
}

TEST(CommandTree, NamesPathsAndChildrenOrder) {
  Tree t;
  EXPECT_EQ(t.get->Name(), "get");
  EXPECT_EQ(t.get->CommandPath(), "tarvix compute instance get");
  EXPECT_EQ(t.get->UseLine(), "tarvix compute instance get [id] [flags]");
  t.get->disableFlagsInUseLine = true;
  EXPECT_EQ(t.get->UseLine(), "tarvix compute instance get [id]");
  EXPECT_EQ(t.instance->NameAndAliases(), "instance, inst");
  // Nothing has been executed on this tree, so the list holds just its own two children, in name
  // order.
  std::vector<std::string> names;
  for (const CommandPtr& c : t.root->Commands()) names.push_back(c->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"compute", "version"}));
  // The parent holds only a share of the child: t.version keeps the command alive after the
  // removal, which makes it possible to look at its cleared parent.
  t.root->RemoveCommand(t.version.get());
  EXPECT_EQ(t.version->Parent(), nullptr);
  EXPECT_EQ(t.root->Commands().size(), 1u);
}

// Flags from three levels meet on one line: -w from instance, --format from the root and --zone
// from get itself.
TEST(CommandFlags, PersistentFlagsAreInherited) {
  Tree t;
  bool wide = false;
  t.instance->PersistentFlags().BoolVar(&wide, "wide", "w", false, "Wide.");
  Outcome o = Execute(*t.root, {"compute", "instance", "get", "-w", "--format", "json", "--zone=z1", "x"});
  ASSERT_FALSE(o.err) << o.err.Message();
  EXPECT_TRUE(wide);
  EXPECT_EQ(t.format, "json");
  EXPECT_EQ(t.zone, "z1");
  // The flag records are shared: the root sees the value as changed too.
  EXPECT_TRUE(t.root->PersistentFlags().Changed("format"));

  // Joins the names in the order VisitAll gives them, so the expectations below check the order as
  // well as the membership.
  auto names = [](const FlagSet& fs) {
    std::string out;
    fs.VisitAll([&](const FlagPtr& f) { out += f->name + " "; });
    return out;
  };
  // help is listed for get, the command that was executed, and not for instance, which was only
  // passed on the way.
  EXPECT_EQ(names(t.get->LocalFlags()), "full help id zone ");
  EXPECT_EQ(names(t.get->InheritedFlags()), "debug format wide ");
  EXPECT_EQ(names(t.instance->LocalFlags()), "wide ");
  // wide is the one local flag of instance and it is persistent, so nothing is left here.
  EXPECT_EQ(names(t.instance->LocalNonPersistentFlags()), "");
  // list was never parsed, yet it finds the flag, and as the very same record that instance holds
  // and not as a copy.
  EXPECT_EQ(t.list->Flag("wide"), t.instance->PersistentFlags().Lookup("wide"));
}

// Two flags named "format" exist on the path. The value must reach the variable of the nearer one,
// and the farther one must neither change nor be listed as inherited.
TEST(CommandFlags, LocalFlagShadowsInheritedOne) {
  Tree t;
  std::string own;
  t.get->Flags().StringVar(&own, "format", "", "table", "Own format.");
  Outcome o = Execute(*t.root, {"compute", "instance", "get", "--format", "wide"});
  ASSERT_FALSE(o.err) << o.err.Message();
  EXPECT_EQ(own, "wide");
  EXPECT_EQ(t.format, "yaml");
  EXPECT_EQ(t.get->InheritedFlags().Lookup("format"), nullptr);
  EXPECT_EQ(t.get->LocalFlags().Lookup("format")->usage, "Own format.");
}

// A refused flag is parsed, so that the command can say why it refuses it,
// but neither help nor completion offers it.
TEST(CommandFlags, RefusedInheritedFlagIsParsedButNotOffered) {
  Tree t;
  t.get->refusedInheritedFlags = {"format"};
  t.get->args = [](Command& c, const Args&) -> Error {
    // Validators run after parsing, so changed already tells whether the flag was on the line. The
    // lookup has to succeed although the flag is in the refused list.
    return c.Flag("format")->changed ? errors::New("refused: --format") : Error();
  };
  Outcome o = Execute(*t.root, {"compute", "instance", "get", "-f", "json"});
  EXPECT_EQ(o.err.Message(), "refused: --format");
  // Only the named flag is left out: debug, which comes from the same ancestor set, is still
  // inherited.
  EXPECT_EQ(t.get->InheritedFlags().Lookup("format"), nullptr);
  EXPECT_NE(t.get->InheritedFlags().Lookup("debug"), nullptr);
  EXPECT_EQ(t.get->UsageString().find("--format"), std::string::npos) << t.get->UsageString();
  EXPECT_NE(t.list->UsageString().find("--format"), std::string::npos) << "its siblings still take it";
  // Completing the word "--" offers flag names, so the output shows which flags the command
  // presents to the user.
  Outcome completed = Execute(*t.root, {"__complete", "compute", "instance", "get", "--"});
  EXPECT_EQ(completed.out.find("--format"), std::string::npos) << completed.out;
  EXPECT_NE(completed.out.find("--debug"), std::string::npos) << completed.out;
}

// A name that two ancestors define persistently comes from the nearer one,
// for a command with few own flags as for one with many.
TEST(CommandFlags, NearestAncestorsPersistentFlagIsInherited) {
  // The own flags only change the size of the set; the expected answers are the same for 0 and for
  // 8.
  for (int own : {0, 8}) {
    Tree t;
    std::string instanceFormat;
    t.instance->PersistentFlags().StringVar(&instanceFormat, "format", "", "table", "Instance format.");
    // Sized before the loop, because each flag is bound to the address of an element and a growing
    // vector would move them.
    std::vector<std::string> values(static_cast<size_t>(own));
    for (int i = 0; i < own; ++i) {
      t.get->Flags().StringVar(&values[static_cast<size_t>(i)], "own-" + std::to_string(i), "", "", "Own.");
    }
    // The order matters: the first pass looks at the tree before any parsing. The second executes
    // it, which merges the ancestors' flags into the flags of get, and then expects the same
    // answers.
    for (bool parsed : {false, true}) {
      if (parsed) {
        Outcome o = Execute(*t.root, {"compute", "instance", "get", "--format", "json", "x"});
        ASSERT_FALSE(o.err) << own << ": " << o.err.Message();
        EXPECT_EQ(instanceFormat, "json") << own;
        EXPECT_EQ(t.format, "yaml") << own;
      }
      const std::string when = std::to_string(own) + (parsed ? " own flags, parsed" : " own flags");
      FlagSet inherited = t.get->InheritedFlags();
      ASSERT_NE(inherited.Lookup("format"), nullptr) << when;
      EXPECT_EQ(inherited.Lookup("format")->usage, "Instance format.") << when;
      // Once merged, the inherited flag sits in the same set as the own ones, and LocalFlags still
      // has to tell them apart.
      EXPECT_EQ(t.get->LocalFlags().Lookup("format"), nullptr) << when;
      EXPECT_NE(t.get->LocalFlags().Lookup("zone"), nullptr) << when;
      EXPECT_EQ(t.instance->LocalFlags().Lookup("format")->usage, "Instance format.") << when;
    }
  }
}

// A command that has parsed once still takes the persistent flags that
// reach it later: one defined up the chain afterwards, its own persistent
// set made afterwards, and a new parent's.
TEST(CommandFlags, PersistentFlagsThatComeLaterAreTaken) {
  struct Case {
    std::string name;
    std::function<void(Tree&, bool*)> change;
    std::vector<std::string> args;
  };
  // Each change happens between two executions of one tree, so a merge that was done once and then
  // taken as final would miss the new flag and fail with an unknown flag.
  const std::vector<Case> cases = {
      {"defined up the chain",
       [](Tree& t, bool* v) { t.compute->PersistentFlags().BoolVar(v, "late", "", false, "Late."); },
       {"compute", "instance", "get", "--late", "x"}},
      {"own persistent set made",
       [](Tree& t, bool* v) { t.get->PersistentFlags().BoolVar(v, "late", "", false, "Late."); },
       {"compute", "instance", "get", "--late", "x"}},
      {"new parent",
       [](Tree& t, bool* v) {
         // get leaves its old parent before it is added to the new one, so that it has a single
         // parent at a time; t.get keeps it alive in between.
         t.instance->RemoveCommand(t.get.get());
         CommandPtr other = NewCommand("other", "Other.", false);
         other->PersistentFlags().BoolVar(v, "late", "", false, "Late.");
         other->AddCommand(t.get);
         t.root->AddCommand(other);
       },
       {"other", "get", "--late", "x"}},
  };
  for (const Case& c : cases) {
    Tree t;
    // This first run makes get merge the flags that exist now, which is the state the later change
    // has to get past.
    Outcome first = Execute(*t.root, {"compute", "instance", "get", "--zone", "z1", "x"});
    ASSERT_FALSE(first.err) << c.name << ": " << first.err.Message();
    bool late = false;
    c.change(t, &late);
    Outcome again = Execute(*t.root, c.args);
    ASSERT_FALSE(again.err) << c.name << ": " << again.err.Message();
    // The same Command object must be reached again, in the last case by a different path.
    EXPECT_EQ(again.cmd, t.get.get()) << c.name;
    EXPECT_TRUE(late) << c.name;
  }
}

// The three calls read inherited flags without merging them into the own set. Flags() therefore
// still lacks "format", while Flag() finds it by looking up the chain.
TEST(CommandFlags, OwnFlagsHoldNoInheritedOnesBeforeParsing) {
  Tree t;
  (void)t.get->LocalFlags();
  (void)t.get->InheritedFlags();
  (void)t.get->UseLine();
  EXPECT_EQ(t.get->Flags().Lookup("format"), nullptr);
  EXPECT_NE(t.get->Flag("format"), nullptr);
}

TEST(CommandExecute, HooksAndInitializersInOrder) {
  struct Case {
    std::string name;
    Args args;
    std::string failAt;  // a hook that returns an error
    std::string want;
  };
  // In the first case the persistent pre-run comes from instance, the nearest command that has
  // one, and the persistent post-run from the root, as no nearer command sets one. The cases with
  // an empty log stop before the initializers; too many arguments are noticed only after them,
  // which leaves "init; ".
  const Case cases[] = {
      {"all hooks", {"compute", "instance", "get", "x", "--full"}, "",
       "init; group-ppre[x]; pre[x]; run[x]; post[x]; root-ppost[x]; "},
      {"pre-run error stops", {"compute", "instance", "get"}, "pre", "init; group-ppre[]; pre[]; "},
      {"run error skips post hooks", {"compute", "instance", "get"}, "run", "init; group-ppre[]; pre[]; run[]; "},
      {"help flag: no initializer, no hooks", {"compute", "instance", "get", "--help"}, "", ""},
      {"flag error: no initializer", {"compute", "instance", "get", "--nope"}, "", ""},
      {"not runnable: no initializer", {"compute"}, "", ""},
      {"validator error: after initializers", {"compute", "instance", "get", "a", "b"}, "", "init; "},
  };
  for (const Case& c : cases) {
    Tree t;
    std::string log;
    // Clears what the previous case registered; otherwise "init; " would appear once more with
    // every case, and the older functions would write to a log that no longer exists.
    Command::ResetInitializersForTest();
    Command::OnInitialize([&] { log += "init; "; });
    // Makes a hook that records its name and first argument. The name is captured by value because
    // it is a parameter of hook and is gone when the returned function runs.
    auto hook = [&](std::string name) {
      return [&log, name, &c](Command& cmd, const Args& args) -> Error {
        // Logged before the error is returned, so a failing hook is the last entry: with failAt
        // "pre" the log ends in "pre[]; ".
        log += name + "[" + (args.empty() ? "" : args[0]) + "]; ";
        // Hooks set on an ancestor are also given the executed command, not the one they were set
        // on.
        EXPECT_EQ(cmd.Name(), "get") << c.name;
        return c.failAt == name ? errors::New(name + " failed") : Error();
      };
    };
    t.root->persistentPreRunE = hook("root-ppre");  // shadowed by the nearer group hook
    t.instance->persistentPreRunE = hook("group-ppre");
    t.root->persistentPostRunE = hook("root-ppost");
    t.get->preRunE = hook("pre");
    t.get->runE = hook("run");
    t.get->postRunE = hook("post");
    t.get->args = MaximumNArgs(1);
    Outcome o = Execute(*t.root, c.args);
    EXPECT_EQ(log, c.want) << c.name;
    if (!c.failAt.empty()) EXPECT_EQ(o.err.Message(), c.failAt + " failed") << c.name;
  }
  // The last registered function refers to a log from inside the loop, so it must not stay behind
  // for later tests.
  Command::ResetInitializersForTest();
}

// A line that asks for help gets help even when its arguments are wrong; the validator is not
// called at all, and the execution counts as a success.
TEST(CommandExecute, HelpFlagIsCheckedBeforeTheValidator) {
  Tree t;
  bool validated = false;
  t.get->args = [&](Command&, const Args&) -> Error {
    validated = true;
    return errors::New("bad args");
  };
  std::vector<Args> helpCalls;
  t.get->SetHelpFunc([&](Command&, const Args& args) { helpCalls.push_back(args); });
  Outcome o = Execute(*t.root, {"compute", "instance", "get", "a", "b", "--help"});
  EXPECT_FALSE(o.err);
  EXPECT_FALSE(validated);
  // Checked with ASSERT because the next expectation reads the first element.
  ASSERT_EQ(helpCalls.size(), 1u);
  // The help function gets the whole argument list.
  EXPECT_EQ(helpCalls[0], (Args{"compute", "instance", "get", "a", "b", "--help"}));
}

TEST(CommandExecute, CommandThatCannotRunShowsHelp) {
  Tree t;
  Args seen;
  // Appending the name of the command to the arguments checks both in one comparison: the root's
  // function is called, but for compute, the command that was named.
  t.root->SetHelpFunc([&](Command& c, const Args& args) { seen = args; seen.push_back(c.Name()); });
  Outcome o = Execute(*t.root, {"compute", "--debug"});
  // Being unable to run is answered with help and is not reported to the caller as an error.
  EXPECT_FALSE(o.err);
  EXPECT_EQ(o.cmd, t.compute.get());
  EXPECT_EQ(seen, (Args{"compute", "--debug", "compute"}));
}

TEST(CommandExecute, ErrHelpFromRunShowsHelp) {
  Tree t;
  // The error is wrapped, so the execution has to recognise it through its chain of causes;
  // comparing the outermost error would not be enough.
  t.get->runE = [](Command&, const Args&) { return errors::Wrap(ErrHelp(), "asked"); };
  bool shown = false;
  t.get->SetHelpFunc([&](Command&, const Args&) { shown = true; });
  Outcome o = Execute(*t.root, {"compute", "instance", "get"});
  EXPECT_FALSE(o.err);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(errors::Is(errors::Wrap(ErrHelp(), "x"), ErrHelp()));
}

TEST(CommandExecute, FlagErrorFunctionIsInherited) {
  struct Case {
    std::string name;
    bool childOwnFunc;
    std::string want;
  };
  // get has no function of its own. In the second case instance is nearer than the root, and its
  // function replaces the root's: the message has no "bad input" in it.
  const Case cases[] = {
      {"root's function", false, "bad input: unknown flag: --nope"},
      {"own function wins", true, "instance: unknown flag: --nope"},
  };
  for (const Case& c : cases) {
    Tree t;
    t.root->silenceErrors = t.root->silenceUsage = true;
    t.root->SetFlagErrorFunc([](Command&, const Error& e) { return errors::Wrap(e, "bad input"); });
    if (c.childOwnFunc) {
      t.instance->SetFlagErrorFunc([](Command&, const Error& e) { return errors::Wrap(e, "instance"); });
    }
    Outcome o = Execute(*t.root, {"compute", "instance", "get", "--nope"});
    EXPECT_EQ(o.err.Message(), c.want) << c.name;
    // A flag error still names the command that was found, so the caller can tell whose flags were
    // wrong.
    EXPECT_EQ(o.cmd, t.get.get()) << c.name;
    // The two silence settings were made on the root and hold for an error in a command three
    // levels below it.
    EXPECT_EQ(o.errText, "") << c.name;
  }
}

TEST(CommandExecute, ErrorsAndUsageArePrintedUnlessSilenced) {
  struct Case {
    std::string name;
    Args args;
    bool silenceErrors, silenceUsage;
    std::string wantErrPrefix;
  };
  // The expected texts are beginnings only: whatever follows them is not checked. With errors
  // silenced but usage not, the text starts directly at "Usage:".
  const Case cases[] = {
      {"run error", {"version"}, false, false, "Error: boom\nUsage:\n  tarvix version [flags]\n"},
      {"silenced usage", {"version"}, false, true, "Error: boom\n"},
      {"silenced errors", {"version"}, true, false, "Usage:"},
      {"unknown command", {"nope"}, false, true,
       "Error: unknown command \"nope\" for \"tarvix\"\n"},
  };
  for (const Case& c : cases) {
    Tree t;
    t.version->runE = [](Command&, const Args&) { return errors::New("boom"); };
    t.root->silenceErrors = c.silenceErrors;
    t.root->silenceUsage = c.silenceUsage;
    Outcome o = Execute(*t.root, c.args);
    // Silencing affects printing alone; the error is returned in every case.
    EXPECT_TRUE(o.err) << c.name;
    EXPECT_EQ(o.errText.substr(0, c.wantErrPrefix.size()), c.wantErrPrefix) << c.name << ": " << o.errText;
    // Neither the error nor the usage may end up in the output stream, where results go.
    EXPECT_EQ(o.out, "") << c.name;
  }
}

TEST(CommandExecute, ContextReachesCommandsWithoutOne) {
  static const ContextKey<std::string> kKey;
  Tree t;
  // Only compute has a context before the run, to show that an execution fills in missing contexts
  // and does not replace one that was set.
  t.compute->SetContext(Context::Background().WithValue(kKey, std::string("own")));
  std::string seen;
  t.get->run = [&](Command& c, const Args&) {
    const std::string* v = c.GetContext().Value(kKey);
    seen = v ? *v : "none";
  };
  Outcome o = Execute(*t.root, {"compute", "instance", "get"}, Context::Background().WithValue(kKey, std::string("given")));
  ASSERT_FALSE(o.err);
  // compute lies between the root and get, but its own context is not handed down: get receives
  // the one given to the execution.
  EXPECT_EQ(seen, "given");
  EXPECT_EQ(*t.instance->GetContext().Value(kKey), "given");
  EXPECT_EQ(*t.compute->GetContext().Value(kKey), "own");
  EXPECT_EQ(t.get->CalledAs(), "get");
}

// Flag values and arguments end up in files and requests as text: bytes
// that are not UTF-8 are refused as flag errors before any hook or the run,
// in every form a value can take. Local paths, the arguments of a command
// that reads them itself, and commands that parse their own line pass.
TEST(CommandExecute, TextThatIsNotUTF8IsRefusedBeforeTheRun) {
  struct Case {
    std::string name;
    Args args;
    std::string wantErr;  // empty: the run sees the line
  };
  // The bytes are broken in different ways: a byte that UTF-8 does not use, a lead byte without
  // its continuation, a sequence cut short, a surrogate, an overlong form and a value past the
  // last code point. In "-Fz" F takes no value, so z takes the rest of the word, and the message
  // names the flag z and not the group.
  const Case cases[] = {
      {"long flag, next word", {"compute", "instance", "get", "--zone", "eu\xff"},
       "bad input: invalid argument \"eu\\xff\" for \"-z, --zone\" flag: invalid UTF-8"},
      {"long flag with =", {"compute", "instance", "get", "--id=\xc3("},
       "bad input: invalid argument \"\\xc3(\" for \"--id\" flag: invalid UTF-8"},
      {"short flag glued in a group", {"compute", "instance", "get", "-Fz\xe2\x82"},
       "bad input: invalid argument \"\\xe2\\x82\" for \"-z, --zone\" flag: invalid UTF-8"},
      {"short flag with =", {"compute", "instance", "get", "-z=\xed\xa0\x80"},
       "bad input: invalid argument \"\\xed\\xa0\\x80\" for \"-z, --zone\" flag: invalid UTF-8"},
      {"inherited flag", {"compute", "instance", "get", "--format", "\xc0\xaf"},
       "bad input: invalid argument \"\\xc0\\xaf\" for \"-f, --format\" flag: invalid UTF-8"},
      {"argument", {"compute", "instance", "get", "a", "p\xff"},
       "bad input: invalid argument \"p\\xff\" for \"tarvix compute instance get\": invalid UTF-8"},
      {"argument after --", {"compute", "instance", "get", "--", "\xf4\x90\x80\x80"},
       "bad input: invalid argument \"\\xf4\\x90\\x80\\x80\" for \"tarvix compute instance get\": invalid UTF-8"},
      {"text past ASCII", {"compute", "instance", "get", "--zone", "\xc3\xbc\xe2\x98\x83", "\xf0\x9f\x98\x80"}, ""},
      {"a local path", {"compute", "instance", "get", "--key-file", "k\xff"}, ""},
      {"arguments the run reads itself", {"compute", "instance", "list", "\xff"}, ""},
  };
  for (const Case& c : cases) {
    Tree t;
    t.root->silenceErrors = t.root->silenceUsage = true;
    t.root->SetFlagErrorFunc([](Command&, const Error& e) { return errors::Wrap(e, "bad input"); });
    std::string keyFile;
    // Marking the flag as a local path is what lets its value through as bytes; --zone on the same
    // command refuses them.
    t.get->Flags().StringVar(&keyFile, "key-file", "", "", "")->localPath = true;
    t.list->rawArgs = true;
    bool ran = false;
    // One function serves as hook and run of get and as run of list, so ran also shows that no
    // persistent pre-run came before a refusal.
    t.get->persistentPreRun = t.get->run = t.list->run = [&](Command&, const Args&) { ran = true; };
    Outcome o = Execute(*t.root, c.args);
    if (c.wantErr.empty()) {
      EXPECT_FALSE(o.err) << c.name << ": " << o.err.Message();
      EXPECT_TRUE(ran) << c.name;
      // The checks below are for refusals; the accepted line with --zone does store a value.
      continue;
    }
    EXPECT_EQ(o.err.Message(), c.wantErr) << c.name;
    EXPECT_FALSE(ran) << c.name;
    EXPECT_EQ(t.zone, "") << c.name << ": nothing is stored";
  }
}

// An argument in a place the command marks secret is not quoted when it is
// refused, whether the flags read it as a malformed flag or its bytes are
// not UTF-8; the arguments in other places are.
TEST(CommandExecute, ASecretArgumentIsNotQuotedWhenRefused) {
  struct Case {
    std::string name;
    Args args;
    std::string wantErr;
  };
  // The word after "key" is in the secret place. "---hunter2" is read as a malformed flag before
  // it could become an argument, yet its place is still known and the word is masked. As a first
  // argument "---x" has nothing before it and is quoted as typed.
  const Case cases[] = {
      {"read as a flag", {"compute", "instance", "get", "key", "---hunter2"},
       "bad input: bad flag syntax: **HIDDEN**; a value that begins with \"-\" is given after \"--\""},
      {"not UTF-8", {"compute", "instance", "get", "key", "--", "hunter2\xff"},
       "bad input: invalid argument \"**HIDDEN**\" for \"tarvix compute instance get\": invalid UTF-8"},
      {"another place, read as a flag", {"compute", "instance", "get", "---x"}, "bad input: bad flag syntax: ---x"},
      {"another place, not UTF-8", {"compute", "instance", "get", "k\xff", "v"},
       "bad input: invalid argument \"k\\xff\" for \"tarvix compute instance get\": invalid UTF-8"},
  };
  for (const Case& c : cases) {
    Tree t;
    t.root->silenceErrors = t.root->silenceUsage = true;
    t.root->SetFlagErrorFunc([](Command&, const Error& e) { return errors::Wrap(e, "bad input"); });
    // True for the second argument only: the function is given the arguments before the one in
    // question.
    t.get->secretArg = [](const Args& before) { return before.size() == 1; };
    Outcome o = Execute(*t.root, c.args);
    EXPECT_EQ(o.err.Message(), c.wantErr) << c.name;
  }
}

// An accepted secret argument is also registered with the process's held secrets, so that later
// text can be masked. The argument before it is not registered and stays readable.
TEST(CommandExecute, ArgumentsInASecretPlaceAreHeld) {
  Tree t;
  t.get->secretArg = [](const Args& before) { return before.size() == 1; };
  t.get->run = [](Command&, const Args&) {};
  Outcome o = Execute(*t.root, {"compute", "instance", "get", "PLAINargument1", "SECRETargument2"});
  ASSERT_FALSE(o.err) << o.err.Message();
  EXPECT_EQ(secrets::HeldSecrets().Hide("PLAINargument1 SECRETargument2"), "PLAINargument1 **HIDDEN**");
}

TEST(CommandExecute, DisabledFlagParsingPassesEverything) {
  Tree t;
  Args seen;
  // The words of the path are still taken out, here through the alias "inst", but what follows
  // them reaches the run unchanged, unknown flags included.
  t.get->disableFlagParsing = true;
  t.get->run = [&](Command&, const Args& args) { seen = args; };
  Outcome o = Execute(*t.root, {"compute", "inst", "get", "--nope", "-x", "a"});
  ASSERT_FALSE(o.err) << o.err.Message();
  EXPECT_EQ(seen, (Args{"--nope", "-x", "a"}));
  EXPECT_EQ(t.instance->CalledAs(), "");  // only the executed command records it
  EXPECT_EQ(t.get->CalledAs(), "get");
}

// An unknown flag is skipped together with the word after it, taken as its value: "--nope v a
// --full" leaves the argument "a". Known flags after it are still parsed.
TEST(CommandExecute, UnknownFlagsAllowed) {
  Tree t;
  Args seen;
  t.get->unknownFlagsAllowed = true;
  t.get->run = [&](Command&, const Args& args) { seen = args; };
  Outcome o = Execute(*t.root, {"compute", "instance", "get", "--nope", "v", "a", "--full"});
  ASSERT_FALSE(o.err) << o.err.Message();
  EXPECT_EQ(seen, (Args{"a"}));
  EXPECT_TRUE(t.full);
}

TEST(CommandExecute, RequiredAndMutuallyExclusiveFlags) {
  struct Case {
    std::string name;
    Args args;
    std::string wantErr;
  };
  // The exclusive case also gives --id; without it the missing required flag would be a second
  // fault on the same line. The group is reported by full names although -F was typed.
  const Case cases[] = {
      // Both refusals pass through the flag error function, as a flag that
      // does not parse does.
      {"required missing", {"compute", "instance", "get"}, "bad input: required flag(s) \"id\" not set"},
      {"required given", {"compute", "instance", "get", "--id", "x"}, ""},
      {"exclusive pair", {"compute", "instance", "get", "--id", "x", "--zone", "z", "-F"},
       "bad input: if any flags in the group [full zone] are set none of the others can be; [full zone] were all set"},
  };
  for (const Case& c : cases) {
    Tree t;
    // Returns an Error, so false means that the flag exists and was marked.
    ASSERT_FALSE(t.get->MarkFlagRequired("id"));
    t.get->MarkFlagsMutuallyExclusive({"full", "zone"});
    t.root->silenceErrors = t.root->silenceUsage = true;
    t.root->SetFlagErrorFunc([](Command&, const Error& e) { return errors::Wrap(e, "bad input"); });
    bool ran = false;
    t.get->run = [&](Command&, const Args&) { ran = true; };
    Outcome o = Execute(*t.root, c.args);
    EXPECT_EQ(o.err.Message(), c.wantErr) << c.name;
    // Both checks come before the run function, which must be reached exactly when no error is
    // expected.
    EXPECT_EQ(ran, c.wantErr.empty()) << c.name;
  }
  Tree t;
  // Marking an unknown flag as required is reported to the caller as an error.
  EXPECT_EQ(t.get->MarkFlagRequired("nope").Message(), "no such flag -nope");
}

TEST(CommandExecute, DeprecatedCommandAndFlagNotices) {
  Tree t;
  t.list->deprecated = "use get";
  ASSERT_FALSE(t.root->PersistentFlags().MarkDeprecated("debug", "it is always on"));
  Outcome o = Execute(*t.root, {"compute", "instance", "list", "--debug"});
  ASSERT_FALSE(o.err);
  // The order is fixed: the notice about the command comes before those that parsing its flags
  // gives. Both go to the output stream, since one is set.
  EXPECT_EQ(o.out,
            "Command \"list\" is deprecated, use get\n"
            "Flag --debug has been deprecated, it is always on\n");
}

// -v is a local flag of compute, which get does not inherit. With traverseChildren each command on
// the way parses its own part of the line, so verbose is set at compute and get receives just "x".
TEST(CommandExecute, TraverseParsesFlagsOfEachLevel) {
  Tree t;
  bool verbose = false;
  t.root->traverseChildren = true;
  t.compute->Flags().BoolVar(&verbose, "verbose", "v", false, "");
  Args seen;
  t.get->run = [&](Command&, const Args& args) { seen = args; };
  Outcome o = Execute(*t.root, {"compute", "-v", "instance", "get", "x"});
  ASSERT_FALSE(o.err) << o.err.Message();
  EXPECT_TRUE(verbose);
  EXPECT_EQ(seen, (Args{"x"}));
}

TEST(CommandExecute, ExecutingAgainWithNewArguments) {
  // An alias re-executes the root with a rewritten argument list.
  Tree t;
  auto alias = NewCommand("whoami");
  // Without this, whoami would parse --zone itself and fail, as the flag belongs to get.
  alias->disableFlagParsing = true;
  alias->runE = [&](Command& c, const Args& args) {
    // "whoami --zone z x" becomes "compute instance get --zone z x".
    Args rewritten{"compute", "instance", "get"};
    rewritten.insert(rewritten.end(), args.begin(), args.end());
    // Replaces the root's arguments while the outer execution is still under way, so the root must
    // not depend on the old list after the run was started.
    c.Root()->SetArgs(rewritten);
    // The context is passed on, so the inner command works under the same one, and its error
    // becomes the result of the alias.
    return c.Root()->ExecuteContextC(c.GetContext()).second;
  };
  t.root->AddCommand(alias);
  Args seen;
  t.get->run = [&](Command&, const Args& args) { seen = args; };
  Outcome o = Execute(*t.root, {"whoami", "--zone", "z", "x"});
  ASSERT_FALSE(o.err) << o.err.Message();
  EXPECT_EQ(seen, (Args{"x"}));
  EXPECT_EQ(t.zone, "z");
}

TEST(CommandExecute, VersionFlagWhenVersionIsSet) {
  Tree t;
  // Setting a version is all the test does to get a --version flag; it defines none itself.
  t.root->version = "1.2.3";
  Outcome o = Execute(*t.root, {"--version"});
  ASSERT_FALSE(o.err);
  EXPECT_EQ(o.out, "tarvix version 1.2.3\n");
}

// Calls the validators directly, without an execution, so the arguments are exactly those listed.
// NoArgs speaks of an unknown command, since a stray word is likely to be a mistyped one.
TEST(Validators, Messages) {
  struct Case {
    std::string name;
    PositionalArgs v;
    Args args;
    std::string want;
  };
  // In the last case both "a" and "b" are valid, so the first validator passes and the message
  // comes from ExactArgs.
  const Case cases[] = {
      {"no args ok", NoArgs(), {}, ""},
      {"no args", NoArgs(), {"x"}, "unknown command \"x\" for \"tarvix compute instance get\""},
      {"minimum", MinimumNArgs(2), {"a"}, "requires at least 2 arg(s), only received 1"},
      {"maximum", MaximumNArgs(1), {"a", "b"}, "accepts at most 1 arg(s), received 2"},
      {"exact", ExactArgs(1), {}, "accepts 1 arg(s), received 0"},
      {"range", RangeArgs(1, 2), {"a", "b", "c"}, "accepts between 1 and 2 arg(s), received 3"},
      {"range ok", RangeArgs(1, 2), {"a"}, ""},
      {"only valid", OnlyValidArgs(), {"a", "zz"}, "invalid argument \"zz\" for \"tarvix compute instance get\""},
      {"only valid ok", OnlyValidArgs(), {"b"}, ""},
      {"match all", MatchAll({OnlyValidArgs(), ExactArgs(1)}), {"a", "b"}, "accepts 1 arg(s), received 2"},
  };
  for (const Case& c : cases) {
    Tree t;
    // The text after the tab is a description and not part of the value: "a" is accepted by the
    // entry "a\tThe a.".
    t.get->validArgs = {"a\tThe a.", "b"};
    EXPECT_EQ(c.v(*t.get, c.args).Message(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::command
