/*
 * Runs command lines on small test trees to see whether --schema stops a command, and checks
 * separately which output kind SchemaFormat picks. The dispatch is installed before execution, and
 * the outcome is then read from the returned error or from the recorded group. A runnable command
 * stops with the dispatch's error, whereas a group ends without one and is noted in the
 * SchemaDispatch. The wrapped help functions hold that record weakly, so a test must keep the
 * shared pointer until it has read the outcome.
 */
#include "cli/usage/schema_dispatch.h"

#include <gtest/gtest.h>

#include "cli/command/command_testing.h"
#include "cli/usage/usage_testing.h"

namespace tarvix::usage {
namespace {

using testutil::TestTree;

// The root's own --schema flag is set for cmd.
bool schemaRequested(command::Command* cmd) {
  if (cmd == nullptr) return false;
  // A command's own --schema hides the root's, and both can read "true". Comparing the flag
  // records tells them apart.
  auto f = cmd->Flag("schema");
  return f && f == cmd->Root()->PersistentFlags().Lookup("schema") && f->value->String() == "true";
}

// One variable is set by the hook and by the run function, so a false value shows that neither was
// reached. The lambdas capture this, so a fixture must stay where it was built.
struct DispatchFixture {
  TestTree tree;
  std::shared_ptr<SchemaDispatch> dispatch;
  bool ran = false;
  DispatchFixture() {
    // The functions are set before installing, because the dispatch looks at Runnable() during its
    // visit to decide whether to wrap the argument check or the help function.
    tree.get->run = [this](command::Command&, const command::Args&) { ran = true; };
    tree.get->persistentPreRun = [this](command::Command&, const command::Args&) { ran = true; };
    dispatch = InstallSchemaDispatch(*tree.root, schemaRequested);
  }
};

TEST(SchemaDispatchTest, StopsBeforeTheCommandRuns) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool requested;     // the schema output step would run
    bool helpShown;     // help was printed
    std::string error;  // a different error, or ""
  };
  const Case cases[] = {
      {"runnable command", {"compute", "instance", "get", "--schema"}, true, false, ""},
      {"group", {"compute", "instance", "--schema"}, true, false, ""},
      {"help wins on a runnable command", {"compute", "instance", "get", "--schema", "--help"}, false, true, ""},
      {"help wins on a group", {"compute", "--schema", "--help"}, false, true, ""},
      {"group without schema shows help", {"compute"}, false, true, ""},
      {"no schema runs", {"compute", "instance", "get"}, false, false, ""},
  };
  for (const Case& c : cases) {
    // Each case gets a new tree, since parsed flag values and ran would otherwise carry over from
    // the case before.
    DispatchFixture f;
    auto outcome = command::testing::Execute(*f.tree.root, c.args);
    bool requested = SchemaOutputRequested(*f.dispatch, outcome.cmd, outcome.err);
    EXPECT_EQ(requested, c.requested) << c.name;
    EXPECT_EQ(!outcome.out.empty(), c.helpShown) << c.name << ": " << outcome.out;
    EXPECT_EQ(f.ran, !c.requested && !c.helpShown) << c.name;
    // A group that was asked for its schema has no error to look at, so only runnable commands are
    // checked here.
    if (c.requested && outcome.err) EXPECT_TRUE(errors::Is(outcome.err, ErrInputSchemaRequested())) << c.name;
  }
}

// For a help-only command the dispatch runs the original argument check before it reports the
// schema request. The stray "extra" must therefore win over --schema.
TEST(SchemaDispatchTest, HelpOnlyCommandsCheckTheirArguments) {
  DispatchFixture f;
  f.tree.version->annotations["help_only"] = "true";
  f.tree.version->args = command::NoArgs();
  // Assigning args above discarded the wrapper that the fixture had installed on version, so the
  // tree is wrapped again.
  f.dispatch = InstallSchemaDispatch(*f.tree.root, schemaRequested);
  auto outcome = command::testing::Execute(*f.tree.root, {"version", "extra", "--schema"});
  ASSERT_TRUE(outcome.err);
  EXPECT_FALSE(errors::Is(outcome.err, ErrInputSchemaRequested()));
  EXPECT_EQ(outcome.err.Message(), "unknown command \"extra\" for \"tarvix version\"");
  EXPECT_TRUE(IsHelpOnly(*f.tree.version));
  EXPECT_TRUE(IsHelpOnly(*f.tree.compute));
  EXPECT_FALSE(IsHelpOnly(*f.tree.get));
}

TEST(SchemaDispatchTest, OwnSchemaFlagRunsTheCommand) {
  DispatchFixture f;
  bool own = false;
  // The flag is added after the dispatch was installed. This works because the request is
  // evaluated when the arguments are checked, not during installation.
  f.tree.get->Flags().BoolVar(&own, "schema", "", false, "the command's own flag");
  auto outcome = command::testing::Execute(*f.tree.root, {"compute", "instance", "get", "--schema"});
  EXPECT_FALSE(outcome.err);
  EXPECT_TRUE(f.ran);
  EXPECT_TRUE(own);
}

TEST(SchemaDispatchTest, CommandsBuiltLaterStopToo) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool requested;
    bool ran;
  };
  const Case cases[] = {
      {"runnable command", {"later", "get", "--schema"}, true, false},
      {"group that cannot run", {"later", "topic", "x", "--schema"}, true, false},
      {"no schema runs", {"later", "get"}, false, true},
  };
  for (const Case& c : cases) {
    TestTree t;
    bool ran = false;
    auto later = command::Command::New();
    later->use = "later";
    // The children do not exist yet when the dispatch is installed. Their wrappers have to be
    // added when execution builds them, or get would run in spite of --schema.
    later->SetLazyChildren([&ran](command::Command& self) {
      auto get = command::Command::New();
      get->use = "get";
      get->run = [&ran](command::Command&, const command::Args&) { ran = true; };
      auto topic = command::Command::New();
      topic->use = "topic";
      // With a child and no run function, topic is a group. Its request comes through the help
      // function and the record rather than through the error.
      topic->AddCommand(command::Command::New());
      self.AddCommands({get, topic});
    });
    t.root->AddCommand(later);
    auto dispatch = InstallSchemaDispatch(*t.root, schemaRequested);
    EXPECT_TRUE(later->ChildrenPending()) << c.name << ": installing builds nothing";
    auto outcome = command::testing::Execute(*t.root, c.args);
    EXPECT_EQ(SchemaOutputRequested(*dispatch, outcome.cmd, outcome.err), c.requested) << c.name;
    EXPECT_EQ(ran, c.ran) << c.name;
  }
}

// Nothing is executed or wrapped here: the command is found and its flags parsed, which is all
// that SchemaFormat needs. A value such as "wide", known only to the command's own flag, falls
// back to yaml.
TEST(SchemaFormatTest, Choice) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string want;  // "!": error prefix
  };
  const Case cases[] = {
      {"default", {"version"}, "yaml"},
      {"global json", {"version", "--format", "json"}, "json"},
      {"global table", {"version", "--format", "table"}, "table"},
      {"own format flag", {"compute", "instance", "get", "--format", "json"}, "json"},
      {"own format vocabulary", {"compute", "instance", "get", "--format", "wide"}, "yaml"},
      {"own value that is neither", {"compute", "instance", "get", "--format", "nonsense"}, "!"},
  };
  for (const Case& c : cases) {
    TestTree t;
    // get has a --format of its own whose values include "wide".
    t.get->Flags().Var(std::make_shared<testutil::EnumValue>(std::vector<std::string>{"wide", "narrow"}), "format", "",
                       "own format");
    t.root->SetArgs(c.args);
    auto [cmd, rest, err] = t.root->Find(c.args);
    ASSERT_FALSE(err) << c.name;
    // The parse is expected to accept "nonsense" as well, so that the refusal comes from
    // SchemaFormat.
    ASSERT_FALSE(cmd->ParseFlags(rest)) << c.name;
    auto kind = SchemaFormat(*cmd);
    if (c.want == "!") {
      EXPECT_FALSE(kind.ok()) << c.name;
      continue;
    }
    ASSERT_TRUE(kind.ok()) << c.name << ": " << kind.error().Message();
    EXPECT_EQ(*kind, c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::usage
