/*
 * Checks shell completion by running hidden requests through Execute, the way a completion script
 * would: __complete or __completeNoDesc, the words typed so far, and the word under the cursor
 * last. The answer on standard output is one candidate per line, closed by a colon and the
 * directive number, while notices and the directive names go to the error text. CompletionTree
 * supplies the commands and flags for most of these runs. The later tests call the registration
 * functions and DirectiveNames directly. Parsing writes into flags and their storage, so table
 * cases that run commands build a new tree each time.
 */
#include <gtest/gtest.h>

#include "cli/command/command.h"
#include "cli/command/command_testing.h"

namespace tarvix::command {
namespace {

using testing::Execute;
using testing::NewCommand;
using testing::Outcome;
using testing::Tree;

// The tree of the other tests with completions registered.
struct CompletionTree : Tree {
  // Storage behind the --tags and --labels flags of get. The flags write through the pointers
  // taken in the constructor, so these members have to live as long as the tree is executed.
  std::vector<std::string> tags;
  std::map<std::string, std::string> labels;

  CompletionTree() {
    get->Flags().StringSliceVar(&tags, "tags", "", {}, "Tags.");
    get->Flags().StringToStringVar(&labels, "labels", "", {}, "Labels.");
    // A tab separates a candidate from its description. Plain words are matched against these, but
    // only for the first positional argument: after "alpha" the answer is an empty list with
    // directive 0.
    get->validArgs = {"alpha\tThe first.", "beta"};
    EXPECT_FALSE(get->RegisterFlagCompletionFunc("zone", [](Command& c, const Args& args, const std::string& typed) {
      // The directives are bits: NoFileComp is 4 and KeepOrder is 32, so the cases that complete
      // --zone expect ":36".
      std::pair<std::vector<std::string>, int> out{{}, ShellCompDirectiveNoFileComp | ShellCompDirectiveKeepOrder};
      for (const char* z : {"eu-north1\tFinland", "eu-west1\tFrance", "us-central1"}) {
        // rfind with position 0 can match only at the start, which makes it a prefix test. Typed
        // "eu-w" keeps eu-west1 alone, and an empty word keeps all three.
        if (std::string(z).rfind(typed, 0) == 0) out.first.emplace_back(z);
      }
      // What the function sees: the command and the positional arguments.
      out.first.push_back("cmd=" + c.Name() + ",args=" + std::to_string(args.size()));
      return out;
    }));
    // Registered on root, where the flag is defined, and asked for below through "get -f", so the
    // lookup has to work for inherited flags as well.
    EXPECT_FALSE(root->RegisterFlagCompletionFunc("format", FixedCompletions({"json", "yaml"}, ShellCompDirectiveNoFileComp)));
    // Neither this command nor the deprecated one may show up as a candidate. The word "s" would
    // match "secret" and yet yields just ":4", and the empty word lists neither of the two.
    auto hidden = NewCommand("secret", "Hidden.");
    hidden->hidden = true;
    auto old = NewCommand("old", "Old.");
    old->deprecated = "gone";
    root->AddCommands({hidden, old});
  }
};

// Runs whole requests and compares both streams exactly, so the order of candidates counts too.
// Words before the last one are parsed as real input, the last one is the prefix to complete.
TEST(CompletionProtocol, Outputs) {
  struct Case {
    std::string name;
    Args args;
    std::string wantOut;
    // Cases that end in ":4" leave this out; a case with another directive or an error message
    // spells out its own text.
    std::string wantErr = "Completion ended with directive: ShellCompDirectiveNoFileComp\n";
  };
  const std::string get = "compute instance get";
  auto line = [](std::initializer_list<std::string> words) { return Args(words); };
  // Some cases turn on how earlier words are parsed. In "-Fz us" the bool -F takes no value, so z
  // is the flag that waits for one and "us" completes a zone. In the case with "--f", --full was
  // already given as -F and is not repeatable, which leaves --format alone; --tags and --labels
  // may be given again and stay on offer.
  const Case cases[] = {
      {"subcommands with descriptions", line({"__complete", ""}),
       "completion\tGenerate the autocompletion script for the specified shell\n"
       "compute\tVirtual machines.\nhelp\tHelp about any command\nversion\tPrint the version.\n:4\n"},
      {"without descriptions", line({"__completeNoDesc", "c"}), "completion\ncompute\n:4\n"},
      {"alias on the way", line({"__completeNoDesc", "c", "inst", ""}), "get\nlist\n:4\n"},
      {"flag names: inherited first", line({"__complete", "compute", "instance", "get", "--"}),
       "--debug\tDebug logging.\n--format\tOutput format.\n--full\tFull view.\n--help\thelp for get\n"
       "--id\tInstance ID.\n--labels\tLabels.\n--tags\tTags.\n--zone\tZone.\n:4\n"},
      {"short names too", line({"__completeNoDesc", "compute", "instance", "get", "-"}),
       "--debug\n--format\n-f\n--full\n-F\n--help\n-h\n--id\n--labels\n--tags\n--zone\n-z\n:4\n"},
      {"given flags only when repeatable",
       line({"__completeNoDesc", "compute", "instance", "get", "--tags", "a", "--id=x", "--labels", "k=v", "-F",
             "--f"}),
       "--format\n:4\n"},
      {"repeatable flags again", line({"__completeNoDesc", "compute", "instance", "get", "--tags", "a", "--labels",
                                       "k=v", "--", }),
       "--debug\n--format\n--full\n--help\n--id\n--labels\n--tags\n--zone\n:4\n"},
      {"flag value", line({"__complete", "compute", "instance", "get", "--zone", "eu"}),
       "eu-north1\tFinland\neu-west1\tFrance\ncmd=get,args=0\n:36\n",
       "Completion ended with directive: ShellCompDirectiveNoFileComp, ShellCompDirectiveKeepOrder\n"},
      {"flag value after =", line({"__completeNoDesc", "compute", "instance", "get", "x", "--zone=eu-w"}),
       "eu-west1\ncmd=get,args=1\n:36\n",
       "Completion ended with directive: ShellCompDirectiveNoFileComp, ShellCompDirectiveKeepOrder\n"},
      {"shorthand value in a group", line({"__completeNoDesc", "compute", "instance", "get", "-Fz", "us"}),
       "us-central1\ncmd=get,args=0\n:36\n",
       "Completion ended with directive: ShellCompDirectiveNoFileComp, ShellCompDirectiveKeepOrder\n"},
      {"inherited flag value", line({"__completeNoDesc", "compute", "instance", "get", "-f", ""}), "json\nyaml\n:4\n"},
      {"value of a flag without completion", line({"__complete", "compute", "instance", "get", "--id", ""}), ":0\n",
       "Completion ended with directive: ShellCompDirectiveDefault\n"},
      {"word after a bool is an argument", line({"__completeNoDesc", "compute", "instance", "get", "--full", ""}),
       "alpha\nbeta\n:4\n"},
      {"valid args with descriptions", line({"__complete", "compute", "instance", "get", "a"}),
       "alpha\tThe first.\n:4\n"},
      {"valid args only for the first", line({"__complete", "compute", "instance", "get", "alpha", ""}), ":0\n",
       "Completion ended with directive: ShellCompDirectiveDefault\n"},
      {"after -- no flags", line({"__complete", "compute", "instance", "get", "--", "-"}), ":4\n"},
      {"help flag given", line({"__complete", "compute", "instance", "get", "--help", ""}), ":4\n"},
      {"hidden and deprecated are not offered", line({"__completeNoDesc", "s"}), ":4\n"},
      {"help command", line({"__completeNoDesc", "help", "compute", "i"}), "instance\n:4\n"},
      {"completion command", line({"__completeNoDesc", "completion", "z"}), "zsh\n:4\n"},
      {"unknown flag", line({"__complete", "compute", "instance", "get", "--nope", ""}), ":0\n",
       "[Error] Error while parsing flags from args [--nope]: unknown flag: --nope\n"
       "Completion ended with directive: ShellCompDirectiveDefault\n"},
      {"unknown command", line({"__complete", "nope", ""}), ":0\n",
       "[Error] unable to find a command for arguments: [nope]\n"
       "Completion ended with directive: ShellCompDirectiveDefault\n"},
      {"multi-line description keeps one line", line({"__complete", "v"}), "version\tPrint the version.\n:4\n"},
  };
  for (const Case& c : cases) {
    // A new tree for every case, or flags set by one case would count as already given in the
    // next.
    CompletionTree t;
    // Candidates are separated by line breaks, so a second line of a description would be taken
    // for another candidate. Only the first line may reach the output.
    t.version->shortDesc = "Print the version.\nSecond line.";
    Outcome o = Execute(*t.root, c.args);
    // Holds for the unknown flag and unknown command cases too: the failure is reported in the
    // error text and as directive 0, while the run itself succeeds.
    EXPECT_FALSE(o.err) << c.name;
    EXPECT_EQ(o.out, c.wantOut) << c.name;
    EXPECT_EQ(o.errText, c.wantErr) << c.name;
  }
}

// A deprecated flag among the earlier words prints its notice during parsing. The notice must go
// to the error text, because a script reads standard output as candidates.
TEST(CompletionProtocol, DeprecationNoticesStayOffTheCandidates) {
  CompletionTree t;
  ASSERT_FALSE(t.root->PersistentFlags().MarkDeprecated("debug", "always on"));
  // The finished --debug triggers the notice; "--d" could only be completed to that same flag, so
  // the candidate list comes out empty.
  Outcome o = Execute(*t.root, {"__completeNoDesc", "compute", "instance", "get", "--debug", "--d"});
  EXPECT_EQ(o.out, ":4\n");  // deprecated flags are not offered either
  EXPECT_EQ(o.errText,
            "Flag --debug has been deprecated, always on\n"
            "Completion ended with directive: ShellCompDirectiveNoFileComp\n");
}

// As long as --id is required and missing, it pushes the other flags out of the list, though
// positional candidates still follow it. Once --id is given the ordinary flags return, and -F
// removes --zone because the two exclude each other.
TEST(CompletionProtocol, RequiredAndExclusiveFlags) {
  struct Case {
    std::string name;
    Args args;
    std::string want;
  };
  const Case cases[] = {
      {"required flags first", {"__completeNoDesc", "compute", "instance", "get", "--"}, "--id\n:4\n"},
      {"required flags beside arguments", {"__completeNoDesc", "compute", "instance", "get", ""},
       "--id\nalpha\nbeta\n:4\n"},
      {"excluded flags are not offered", {"__completeNoDesc", "compute", "instance", "get", "--id", "x", "-F", "--"},
       "--debug\n--format\n--help\n--labels\n--tags\n:4\n"},
  };
  for (const Case& c : cases) {
    CompletionTree t;
    // The marks have to be in place before Execute, since they change what the same words are
    // answered with.
    ASSERT_FALSE(t.get->MarkFlagRequired("id"));
    t.get->MarkFlagsMutuallyExclusive({"full", "zone"});
    EXPECT_EQ(Execute(*t.root, c.args).out, c.want) << c.name;
  }
}

// A root with no subcommands has to hand the words to its own function rather than look for a
// command named "a". Words "a" and "b" are arguments and "x" is the prefix, hence "arg2x"; NoSpace
// alone is directive 2.
TEST(CompletionProtocol, RootWithoutChildrenCompletesItsArguments) {
  auto root = NewCommand("solo");
  root->validArgsFunction = [](Command&, const Args& args, const std::string& typed) {
    return std::pair<std::vector<std::string>, int>{{"arg" + std::to_string(args.size()) + typed},
                                                    ShellCompDirectiveNoSpace};
  };
  Outcome o = Execute(*root, {"__complete", "a", "b", "x"});
  EXPECT_EQ(o.out, "arg2x\n:2\n");
}

// A flag takes one completion function, and a second registration is refused. The function belongs
// to the flag record, so every command that reaches the record sees it, whether by inheritance or
// by adding the same flag.
TEST(FlagCompletionRegistration, ErrorsAndSharing) {
  Tree t;
  auto fn = FixedCompletions({"a"}, ShellCompDirectiveNoFileComp);
  EXPECT_EQ(t.get->RegisterFlagCompletionFunc("nope", fn).Message(), "flag 'nope' does not exist");
  ASSERT_FALSE(t.get->RegisterFlagCompletionFunc("zone", fn));
  EXPECT_EQ(t.get->RegisterFlagCompletionFunc("zone", fn).Message(),
            "RegisterFlagCompletionFunc: flag 'zone' already registered");
  // Inherited flags can be registered from below; the record carries it.
  ASSERT_FALSE(t.get->RegisterFlagCompletionFunc("format", fn));
  EXPECT_TRUE(t.root->GetFlagCompletionFunc("format"));
  // A command sharing the flag record shares its completion.
  auto twin = NewCommand("twin");
  // Adds the very record that get uses. twin registers nothing itself, yet it finds the function
  // and is refused a second one.
  twin->Flags().AddFlag(t.get->Flags().Lookup("zone"));
  EXPECT_TRUE(twin->GetFlagCompletionFunc("zone"));
  EXPECT_EQ(twin->RegisterFlagCompletionFunc("zone", fn).Message(),
            "RegisterFlagCompletionFunc: flag 'zone' already registered");
  // An existing flag without a registration gives back a function that tests false.
  EXPECT_FALSE(t.get->GetFlagCompletionFunc("id"));
}

// ShareFlagCompletion fills in flags that have no completion yet. Unlike
// RegisterFlagCompletionFunc it returns no error for a flag that already has one, and leaves that
// function in place.
TEST(FlagCompletionRegistration, SharedRecordLeavesRegisteredFlagsAlone) {
  Tree t;
  auto shared = NewFlagCompletion(FixedCompletions({"shared"}, ShellCompDirectiveNoFileComp));
  EXPECT_EQ(t.get->ShareFlagCompletion("nope", shared).Message(), "flag 'nope' does not exist");
  ASSERT_FALSE(t.get->RegisterFlagCompletionFunc("zone", FixedCompletions({"own"}, ShellCompDirectiveNoFileComp)));
  ASSERT_FALSE(t.get->ShareFlagCompletion("zone", shared));
  ASSERT_FALSE(t.get->ShareFlagCompletion("id", shared));
  // The flag is inherited, so sharing it through get also makes it visible when root is asked
  // below.
  ASSERT_FALSE(t.get->ShareFlagCompletion("format", shared));
  // Calls the stored function directly, with no arguments and an empty word, and keeps the
  // candidates without the directive.
  auto offered = [&](Command& c, const char* flag) { return c.GetFlagCompletionFunc(flag)(c, {}, "").first; };
  EXPECT_EQ(offered(*t.get, "zone"), std::vector<std::string>{"own"});
  EXPECT_EQ(offered(*t.get, "id"), std::vector<std::string>{"shared"});
  EXPECT_EQ(offered(*t.root, "format"), std::vector<std::string>{"shared"});
  // A shared completion counts as a registration, so a later one is refused.
  EXPECT_EQ(t.get->RegisterFlagCompletionFunc("id", FixedCompletions({}, 0)).Message(),
            "RegisterFlagCompletionFunc: flag 'id' already registered");
}

// Zero has a name of its own, set bits are joined with commas in a fixed order, and a value beyond
// the known bits, such as 64, gives an error text instead of a name.
TEST(CompletionDirectives, Names) {
  struct Case {
    int d;
    std::string want;
  };
  const Case cases[] = {
      {0, "ShellCompDirectiveDefault"},
      {ShellCompDirectiveError, "ShellCompDirectiveError"},
      {ShellCompDirectiveNoSpace | ShellCompDirectiveNoFileComp,
       "ShellCompDirectiveNoSpace, ShellCompDirectiveNoFileComp"},
      {ShellCompDirectiveFilterFileExt | ShellCompDirectiveFilterDirs | ShellCompDirectiveKeepOrder,
       "ShellCompDirectiveFilterFileExt, ShellCompDirectiveFilterDirs, ShellCompDirectiveKeepOrder"},
      {64, "ERROR: unexpected ShellCompDirective value: 64"},
  };
  for (const Case& c : cases) EXPECT_EQ(DirectiveNames(c.d), c.want) << c.d;
}

}  // namespace
}  // namespace tarvix::command
