#include "cli/unknowncmd/unknowncmd.h"

#include <gtest/gtest.h>

namespace tarvix::cli {
namespace {

using command::Args;
using command::Command;
using command::CommandPtr;

struct Tree {
  CommandPtr root = Command::New();
  CommandPtr compute = Command::New();
  CommandPtr instance = Command::New();
  CommandPtr get = Command::New();
  CommandPtr image = Command::New();
  bool debug = false;
  std::string format, value, file, size;
  bool verbose = false, quiet = false;

  Tree() {
    root->use = "tarvix";
    compute->use = "compute";
    instance->use = "instance";
    image->use = "image";
    get->use = "get";
    get->runE = [](Command&, const Args&) { return Error(); };
    root->PersistentFlags().BoolVar(&debug, "debug", "", false, "");
    root->PersistentFlags().StringVar(&format, "format", "", "yaml", "");
    get->Flags().StringVar(&value, "value", "v", "", "");
    get->Flags().BoolVar(&verbose, "verbose", "b", false, "");
    get->Flags().BoolVar(&quiet, "quiet", "q", false, "");
    root->PersistentFlags().StringVar(&file, "file", "f", "", "");
    for (const char* name : {"size-bytes", "size-gibibytes"}) get->Flags().StringVar(&size, name, "", "", "");
    for (const char* name : {"boot-a", "boot-b", "boot-c", "boot-d", "boot-e"}) image->Flags().StringVar(&size, name, "", "", "");
    instance->AddCommand(get);
    compute->AddCommands({instance, image});
    root->AddCommand(compute);
  }
};

TEST(PreflightUnknownCommandTest, Cases) {
  struct Case {
    const char* name;
    Args args;
    const char* wantErr;  // empty: no error
  };
  const Case cases[] = {
      {"known path", {"compute", "instance", "get", "id"}, ""},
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
      // A word that begins a few flags' names is offered those, before any
      // flag close in spelling; for one that begins many, spelling decides.
      {"flags the word begins",
       {"compute", "instance", "get", "--size", "5"},
       "unknown flag --size for \"tarvix compute instance get\", did you mean --size-bytes or --size-gibibytes ?\n\n"
       "To see available options, use:\n    $ tarvix compute instance get --help"},
      {"the one flag the word begins",
       {"compute", "instance", "get", "--size-g=5"},
       "unknown flag --size-g for \"tarvix compute instance get\", did you mean --size-gibibytes ?\n\n"
       "To see available options, use:\n    $ tarvix compute instance get --help"},
      {"too many flags begun",
       {"compute", "image", "--boot-"},
       "unknown flag --boot- for \"tarvix compute image\", did you mean --boot-a or --boot-b or --boot-c or --boot-d or "
       "--boot-e ?\n\nTo see available options, use:\n    $ tarvix compute image --help"},
      {"too many flags begun, none close", {"compute", "image", "--boo"},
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
      // The ID first, as help shows it: the flags after it are checked too.
      {"misspelled flag after the ID",
       {"compute", "instance", "get", "computeinstance-e00a", "--valeu", "x"},
       "unknown flag --valeu for \"tarvix compute instance get\", did you mean --value ?\n\n"
       "To see available options, use:\n    $ tarvix compute instance get --help"},
      {"unknown short flag after the ID", {"compute", "instance", "get", "id", "-bz"},
       "unknown flag -z for \"tarvix compute instance get\"\n\nTo see available options, use:\n    $ tarvix compute instance get --help"},
      {"flags and words after the ID", {"compute", "instance", "get", "id", "--value", "--nope", "-b", "compute", "--debug"}, ""},
      {"after the ID and a double dash", {"compute", "instance", "get", "id", "--", "--nope"}, ""},
      // Words that are no flags are left to the flags' parser, which keeps
      // a secret among them hidden.
      {"no flag after the ID", {"compute", "instance", "get", "id", "-----BEGIN KEY-----"}, ""},
      {"no flag after the ID, with an equals sign", {"compute", "instance", "get", "id", "--=x"}, ""},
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
    auto [cmd, err] = PreflightUnknownCommand(*t.root, c.args);
    if (std::string(c.wantErr).empty()) {
      EXPECT_FALSE(err) << c.name << ": " << err.Message();
    } else {
      ASSERT_TRUE(err) << c.name;
      EXPECT_EQ(err.Message(), c.wantErr) << c.name;
      EXPECT_NE(cmd, nullptr) << c.name;
    }
  }
}

TEST(PreflightUnknownCommandTest, GroupValidatorAcceptingWordsEndsTheDescent) {
  Tree t;
  t.compute->args = command::ArbitraryArgs();
  auto [cmd, err] = PreflightUnknownCommand(*t.root, {"compute", "whatever"});
  EXPECT_FALSE(err);
  std::tie(cmd, err) = PreflightUnknownCommand(*t.root, {"compute", "whatever", "--formt", "json"});
  ASSERT_TRUE(err) << "the group's flags are checked after its words";
  EXPECT_EQ(err.Message(), "unknown flag --formt for \"tarvix compute\", did you mean --format ?\n\n"
                           "To see available options, use:\n    $ tarvix compute --help");
  t.compute->args = command::NoArgs();
  std::tie(cmd, err) = PreflightUnknownCommand(*t.root, {"compute", "whatever"});
  EXPECT_TRUE(err);
  EXPECT_EQ(cmd, t.compute.get());
}

TEST(PreflightUnknownCommandTest, CommandParsingNoFlagsTakesTheRestAsWords) {
  Tree t;
  t.get->disableFlagParsing = true;
  auto [cmd, err] = PreflightUnknownCommand(*t.root, {"compute", "instance", "get", "word", "--anything"});
  EXPECT_FALSE(err) << err.Message();
}

// Where a command refuses the global --file, a bare -f stands for one of
// its own flags, and nothing offers --file; given a value, the flag is left
// to the refusal, which says why it would not be used.
TEST(PreflightUnknownCommandTest, RefusedInheritedFlag) {
  struct Case {
    const char* name;
    Args args;
    std::string wantErr;  // empty: no error
  };
  const std::string help = "\n\nTo see available options, use:\n    $ tarvix compute instance logs --help";
  const std::string follow = "unknown flag -f for \"tarvix compute instance logs\", did you mean --follow ?" + help;
  const Case cases[] = {
      {"bare at the end", {"compute", "instance", "logs", "id", "-f"}, follow},
      {"bare before a flag", {"compute", "instance", "logs", "-f", "--follow", "id"}, follow},
      {"in a group", {"compute", "instance", "logs", "id", "-tf"}, follow},
      {"given a value", {"compute", "instance", "logs", "id", "-f", "req.yaml"}, ""},
      {"given a value in the word", {"compute", "instance", "logs", "id", "-freq.yaml"}, ""},
      {"long form with a value", {"compute", "instance", "logs", "id", "--file", "req.yaml"}, ""},
      {"not offered for a misspelling", {"compute", "instance", "logs", "id", "--fil"},
       "unknown flag --fil for \"tarvix compute instance logs\"" + help},
  };
  for (const auto& c : cases) {
    Tree t;
    bool follows = false, timestamps = false;
    CommandPtr logs = Command::New();
    logs->use = "logs";
    logs->runE = [](Command&, const Args&) { return Error(); };
    logs->Flags().BoolVar(&follows, "follow", "", false, "");
    logs->Flags().BoolVar(&timestamps, "timestamps", "t", false, "");
    logs->refusedInheritedFlags = {"file"};
    t.instance->AddCommand(logs);
    auto [cmd, err] = PreflightUnknownCommand(*t.root, c.args);
    EXPECT_EQ(err ? err.Message() : "", c.wantErr) << c.name;
  }
  // Where no flag of its own begins with the letter, any it takes may.
  Tree t;
  t.get->refusedInheritedFlags = {"file"};
  auto [cmd, err] = PreflightUnknownCommand(*t.root, {"compute", "instance", "get", "id", "-f"});
  EXPECT_EQ(err ? err.Message() : "",
            "unknown flag -f for \"tarvix compute instance get\", did you mean --format ?\n\n"
            "To see available options, use:\n    $ tarvix compute instance get --help");
}

}  // namespace
}  // namespace tarvix::cli
