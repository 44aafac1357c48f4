/*
 * Walks typed arguments through a small command tree and compares the exact error text,
 * suggestions and help line included. Tree supplies the commands and flags, and each case gets a
 * new one, so changes a test makes to a command do not reach the next. The walk looks names up but
 * runs no command and stores no flag value. Besides the main case table, separate tests cover
 * groups that accept free words, commands that parse no flags, and inherited flags a command
 * refuses.
 */
#include "cli/unknowncmd/unknowncmd.h"

#include <gtest/gtest.h>

namespace tarvix::cli {
namespace {

using command::Args;
using command::Command;
using command::CommandPtr;

// The tree is tarvix > compute > instance > get, with image beside instance. Flags are registered
// with the addresses of this object's members, so a Tree is meant to stay where it was built and
// to outlive its commands' use.
struct Tree {
  CommandPtr root = Command::New();
  CommandPtr compute = Command::New();
  CommandPtr instance = Command::New();
  CommandPtr get = Command::New();
  CommandPtr image = Command::New();
  bool debug = false;
  // size backs seven flags at once, the two size ones and the five boot ones. That does no harm
  // here, since the walk asks whether a flag exists and takes a value but does not set it.
  std::string format, value, file, size;
  bool verbose = false, quiet = false;

  Tree() {
    root->use = "tarvix";
    compute->use = "compute";
    instance->use = "instance";
    image->use = "image";
    get->use = "get";
    get->runE = [](Command&, const Args&) { return Error(); };
    // Persistent flags of the root are found from every command below it through the chain of
    // parents. Flags set on get are known only once the walk has reached get.
    root->PersistentFlags().BoolVar(&debug, "debug", "", false, "");
    // A string flag consumes the next argument: in "--format compute compute" the first compute is
    // its value and the second the command. A boolean such as --debug consumes nothing, so the
    // word after it is still looked up as a command.
    root->PersistentFlags().StringVar(&format, "format", "", "yaml", "");
    // In "-vfoo" letters follow the v, so they are its value and the next argument is examined. A
    // bare "-v" ends its group, so the "-z" after it is skipped as the value.
    get->Flags().StringVar(&value, "value", "v", "", "");
    // Two boolean shorthands let "-bq" be read letter by letter, with neither taking the next
    // argument.
    get->Flags().BoolVar(&verbose, "verbose", "b", false, "");
    get->Flags().BoolVar(&quiet, "quiet", "q", false, "");
    // Also the nearest name to the unknown "--size": size and file differ in two letters, just
    // within half of four.
    root->PersistentFlags().StringVar(&file, "file", "f", "", "");
    // Long names that share a beginning with the typed word show that a common prefix earns
    // nothing. "size-g" has six bytes and so allows three edits, but size-bytes is five away.
    for (const char* name : {"size-bytes", "size-gibibytes"}) get->Flags().StringVar(&size, name, "", "", "");
    // Each of these is one edit from "boot-", so all five are suggested. From "boo" they are three
    // edits away, where a word of three bytes allows one.
    for (const char* name : {"boot-a", "boot-b", "boot-c", "boot-d", "boot-e"}) image->Flags().StringVar(&size, name, "", "", "");
    instance->AddCommand(get);
    compute->AddCommands({instance, image});
    root->AddCommand(compute);
  }
};

// Messages are compared whole, so a change to the wording, the quoting or the help line in the
// code under test has to be made here too.
TEST(PreflightUnknownCommandTest, Cases) {
  struct Case {
    const char* name;
    // The words after the program's name; the first one is what the walk compares with help and
    // the completion commands.
    Args args;
    const char* wantErr;  // empty: no error
  };
  // For the suggestions, count edits against half the typed word's bytes, rounded down: "cmpte"
  // lacks two letters of compute and may lack two, while "comp" lacks three and may lack two.
  const Case cases[] = {
      {"known path", {"compute", "instance", "get", "id"}, ""},
      // Its parser refuses it, not quoting a secret the command takes there
      // (a PEM key after "-").
      {"a word of dashes is no flag's name", {"compute", "instance", "get", "-", "-----BEGIN KEY-----"}, ""},
      {"misspelled group word",
       {"compute", "instanse", "get"},
       "unknown command \"instanse\" for \"tarvix compute\", did you mean \"instance\" ?\n\n"
       "To see available options, use:\n    $ tarvix compute --help"},
      {"close word", {"compute", "imagf"}, "unknown command \"imagf\" for \"tarvix compute\", did you mean \"image\" ?\n\nTo see available options, use:\n    $ tarvix compute --help"},
      {"no suggestion for a far word", {"xyzzy"}, "unknown command \"xyzzy\" for \"tarvix\"\n\nTo see available options, use:\n    $ tarvix --help"},
      {"one byte word gets no suggestion", {"c"}, "unknown command \"c\" for \"tarvix\"\n\nTo see available options, use:\n    $ tarvix --help"},
      {"misspelled flag",
       {"--formt", "json"},
       "unknown flag --formt for \"tarvix\", did you mean --format ?\n\nTo see available options, use:\n    $ tarvix --help"},
      // Nearness is the edit distance alone, within half the word's bytes.
      {"two letters left out of seven", {"cmpte"},
       "unknown command \"cmpte\" for \"tarvix\", did you mean \"compute\" ?\n\n"
       "To see available options, use:\n    $ tarvix --help"},
      {"a name cut short is far", {"comp"},
       "unknown command \"comp\" for \"tarvix\"\n\nTo see available options, use:\n    $ tarvix --help"},
      {"a flag two letters off", {"compute", "instance", "get", "--frmt", "json"},
       "unknown flag --frmt for \"tarvix compute instance get\", did you mean --format ?\n\n"
       "To see available options, use:\n    $ tarvix compute instance get --help"},
      {"a flag the word begins is as far as its spelling",
       {"compute", "instance", "get", "--size", "5"},
       "unknown flag --size for \"tarvix compute instance get\", did you mean --file ?\n\n"
       "To see available options, use:\n    $ tarvix compute instance get --help"},
      {"a flag's name cut short, too far", {"compute", "instance", "get", "--size-g=5"},
       "unknown flag --size-g for \"tarvix compute instance get\"\n\n"
       "To see available options, use:\n    $ tarvix compute instance get --help"},
      {"a tie, every name in byte order",
       {"compute", "image", "--boot-"},
       "unknown flag --boot- for \"tarvix compute image\", did you mean --boot-a or --boot-b or --boot-c or --boot-d or "
       "--boot-e ?\n\nTo see available options, use:\n    $ tarvix compute image --help"},
      {"three letters allow one edit", {"compute", "image", "--boo"},
       "unknown flag --boo for \"tarvix compute image\"\n\nTo see available options, use:\n    $ tarvix compute image --help"},
      {"a short word begins none", {"compute", "instance", "get", "--si"},
       "unknown flag --si for \"tarvix compute instance get\"\n\nTo see available options, use:\n    $ tarvix compute instance get --help"},
      {"far flag", {"compute", "--xyz"}, "unknown flag --xyz for \"tarvix compute\"\n\nTo see available options, use:\n    $ tarvix compute --help"},
      {"unknown short flag", {"compute", "instance", "get", "-z"}, "unknown flag -z for \"tarvix compute instance get\"\n\nTo see available options, use:\n    $ tarvix compute instance get --help"},
      {"value of a flag is skipped", {"--format", "compute", "compute"}, ""},
      {"attached short value", {"compute", "instance", "get", "-vfoo", "-q"}, ""},
      {"short value in next arg", {"compute", "instance", "get", "-v", "-z"}, ""},
      {"bool group", {"compute", "instance", "get", "-bq", "id"}, ""},
      {"equals never takes next", {"compute", "instance", "get", "--value=x", "-z"}, "unknown flag -z for \"tarvix compute instance get\"\n\nTo see available options, use:\n    $ tarvix compute instance get --help"},
      {"positional after leaf", {"compute", "instance", "get", "anything"}, ""},
      // The first word a leaf does not know is its own; what follows is for
      // its parser.
      {"a flag after the ID", {"compute", "instance", "get", "computeinstance-e00a", "--valeu", "x"}, ""},
      {"a short flag after the ID", {"compute", "instance", "get", "id", "-bz"}, ""},
      {"no flag after the ID", {"compute", "instance", "get", "id", "-----BEGIN KEY-----"}, ""},
      {"after double dash", {"--", "--nope"}, ""},
      {"skip list", {"help", "nope"}, ""},
      {"help after a global flag", {"--debug", "help", "compute"}, ""},
      {"help after a flag and its value", {"--format", "json", "help"}, ""},
      {"completion after a global flag", {"--debug", "completion", "bash"}, ""},
      {"completion request after a global flag", {"--debug", "__complete", "nope", ""}, ""},
      {"help below the root is no command",
       {"compute", "help"},
       "unknown command \"help\" for \"tarvix compute\"\n\nTo see available options, use:\n    $ tarvix compute --help"},
      {"a flag value named help is no command",
       {"--format", "help", "nope"},
       "unknown command \"nope\" for \"tarvix\"\n\nTo see available options, use:\n    $ tarvix --help"},
      {"completion request", {"__complete", "nope", ""}, ""},
      {"stdin marker", {"-", "compute"}, ""},
  };
  for (const auto& c : cases) {
    Tree t;
    // cmd is a plain pointer into the tree, so t has to live until the checks below are done.
    auto [cmd, err] = PreflightUnknownCommand(*t.root, c.args);
    if (std::string(c.wantErr).empty()) {
      EXPECT_FALSE(err) << c.name << ": " << err.Message();
    } else {
      // Asserted first, so that a missing error stops here rather than being asked for its
      // message.
      ASSERT_TRUE(err) << c.name;
      EXPECT_EQ(err.Message(), c.wantErr) << c.name;
      EXPECT_NE(cmd, nullptr) << c.name;
    }
  }
}

// compute has subcommands, so an unknown word is normally an error. A validator on the group that
// accepts the remaining arguments turns that word into the group's own and ends the walk without
// an error.
TEST(PreflightUnknownCommandTest, GroupValidatorAcceptingWordsEndsTheWalk) {
  Tree t;
  t.compute->args = command::ArbitraryArgs();
  auto [cmd, err] = PreflightUnknownCommand(*t.root, {"compute", "whatever"});
  EXPECT_FALSE(err);
  // --formt is an unknown flag in the cases above, yet here it goes unreported: the walk has ended
  // at "whatever" and hands the validator everything from that word on.
  std::tie(cmd, err) = PreflightUnknownCommand(*t.root, {"compute", "whatever", "--formt", "json"});
  EXPECT_FALSE(err) << "the words and the flags after them are the group's: " << err.Message();
  // With a validator that refuses words, the same input falls through to the unknown-command
  // error.
  t.compute->args = command::NoArgs();
  std::tie(cmd, err) = PreflightUnknownCommand(*t.root, {"compute", "whatever"});
  EXPECT_TRUE(err);
  // The command returned is the one the walk had reached, not the root it started from.
  EXPECT_EQ(cmd, t.compute.get());
}

// The walk ends at "word", so --anything, which no command in the tree defines, is not looked up.
TEST(PreflightUnknownCommandTest, CommandParsingNoFlagsTakesTheRestAsWords) {
  Tree t;
  t.get->disableFlagParsing = true;
  auto [cmd, err] = PreflightUnknownCommand(*t.root, {"compute", "instance", "get", "word", "--anything"});
  EXPECT_FALSE(err) << err.Message();
}

// A flag the command refuses is still a flag it knows: offered for a
// misspelling, and its shorthand is left to the parser and the refusal.
TEST(PreflightUnknownCommandTest, RefusedInheritedFlag) {
  struct Case {
    const char* name;
    Args args;
    std::string wantErr;  // empty: no error
  };
  // The tail that follows the message proper; it names logs, the command reached, by its full
  // path.
  const std::string help = "\n\nTo see available options, use:\n    $ tarvix compute instance logs --help";
  const Case cases[] = {
      {"bare at the end", {"compute", "instance", "logs", "-f"}, ""},
      {"bare before a flag", {"compute", "instance", "logs", "-f", "--follow"}, ""},
      {"given a value", {"compute", "instance", "logs", "-f", "req.yaml"}, ""},
      {"offered for a misspelling", {"compute", "instance", "logs", "--fil"},
       "unknown flag --fil for \"tarvix compute instance logs\", did you mean --file ?" + help},
  };
  for (const auto& c : cases) {
    Tree t;
    bool follows = false, timestamps = false;
    CommandPtr logs = Command::New();
    logs->use = "logs";
    logs->runE = [](Command&, const Args&) { return Error(); };
    // No shorthand is given, so -f on logs can only mean the root's --file.
    logs->Flags().BoolVar(&follows, "follow", "", false, "");
    logs->Flags().BoolVar(&timestamps, "timestamps", "t", false, "");
    // The walk's lookup does not consult this list, so it still finds file among the root's flags.
    // As a string flag it takes the next argument, whether "--follow" or "req.yaml"; at the end of
    // the line the skip merely runs past the last argument and the loop stops.
    logs->refusedInheritedFlags = {"file"};
    // Joining the tree gives logs its parent, through which the root's flags and the full path in
    // the message are found; it has to happen before the walk.
    t.instance->AddCommand(logs);
    auto [cmd, err] = PreflightUnknownCommand(*t.root, c.args);
    EXPECT_EQ(err ? err.Message() : "", c.wantErr) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::cli
