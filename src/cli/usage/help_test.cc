/*
 * Checks which help text a command prints and where it goes: markdown, the classic form or a
 * structured format, written to the output or handed to a pager. Each HelpDispatchTest builds a
 * HelpFixture, sets variables or the terminal flag where it needs them, runs a command line
 * through the command tree, and then reads the outcome together with the pager calls and warnings
 * the fixture recorded. No real pager or terminal takes part, because the fixture supplies both as
 * callbacks. HelpEnvironmentTest leaves the tree out and asks the two environment predicates
 * directly.
 */
#include "cli/usage/help.h"

#include <gtest/gtest.h>

#include "base/text/strings.h"
#include "cli/command/command_testing.h"
#include "cli/usage/help_renderer.h"
#include "cli/usage/template_funcs.h"
#include "cli/usage/usage_testing.h"

namespace tarvix::usage {
namespace {

using testutil::TestTree;

// One use of the fixture's pager callback: the command line it was given and the help text meant
// for the pager's input.
struct PagerCall {
  std::string command;
  std::string input;
};

struct Warning {
  std::string summary, details;
};

// A tree whose help functions see a fixed environment, a terminal or not,
// and pagers that answer as told.
struct HelpFixture {
  TestTree tree;
  // Shared with the HelpEnvironment that the commands get, so a variable set after construction is
  // still seen when help runs.
  std::shared_ptr<env::MapEnv> env = std::make_shared<env::MapEnv>();
  // Read through a callback during the run, so a test may change it once the fixture is built.
  bool terminal = false;
  std::map<std::string, PagerResult> pagers;  // by command; missing: fails silently
  std::vector<PagerCall> calls;
  std::vector<Warning> warnings;

  // The callbacks set here hold this, so a fixture must stay where it was built until its last run
  // is over.
  HelpFixture() {
    RegisterHelpTemplateFuncs();
    SetHelpTextWidth(140);
    HelpEnvironment he;
    he.env = env;
    he.stdoutIsTerminal = [this] { return terminal; };
    he.runPager = [this](const Context&, const std::string& command, const std::string& input) {
      // Recorded before the answer is looked up, so a pager without an entry in pagers still
      // appears in calls.
      calls.push_back({command, input});
      auto it = pagers.find(command);
      return it == pagers.end() ? PagerResult{} : it->second;
    };
    // A std::function because the lambda calls itself; it reaches every command of the tree, the
    // root included.
    std::function<void(command::Command&)> walk = [&](command::Command& c) {
      for (const auto& child : c.Commands()) walk(*child);
      SetHelpFunc(c, he);
    };
    walk(*tree.root);
    SetPagerWarningSink([this](const Context&, const std::string& summary, const std::string& details) {
      warnings.push_back({summary, details});
    });
  }
  // The sink outlives the fixture unless it is cleared, and it would then write to a destroyed
  // warnings list.
  ~HelpFixture() { SetPagerWarningSink(nullptr); }

  command::testing::Outcome run(std::vector<std::string> args) { return command::testing::Execute(*tree.root, args); }
};

// Looks for the heading anywhere in the text. It is false for empty output too, which lets the
// pager test tell that nothing was printed directly.
bool isMarkdownHelp(const std::string& out) { return out.find("NAME") != std::string::npos; }
bool isClassicHelp(const std::string& out) { return text::HasPrefix(out, "Gets one instance by its ID.\n"); }

TEST(HelpDispatchTest, ChoosesTheKindOfHelp) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<std::string> args;
    std::function<bool(const std::string&)> check;
  };
  // Only the start is compared, which also requires path to be the first key of the document.
  auto json = [](const std::string& out) { return text::HasPrefix(out, "{\n  \"path\": \"tarvix compute instance get\""); };
  auto yaml = [](const std::string& out) { return text::HasPrefix(out, "path: tarvix compute instance get\n"); };
  // The old-help variable must match exactly: "yes" and " 1" leave markdown on. When it is on it
  // beats --format, and --format works before or after the command path.
  const Case cases[] = {
      {"markdown by default", {}, {"compute", "instance", "get", "--help"}, isMarkdownHelp},
      {"classic with TRUE", {{"TARVIX_OLD_HELP", "TRUE"}}, {"compute", "instance", "get", "--help"}, isClassicHelp},
      {"classic with 1", {{"TARVIX_OLD_HELP", "1"}}, {"compute", "instance", "get", "-h"}, isClassicHelp},
      {"yes is not an accepted value", {{"TARVIX_OLD_HELP", "yes"}}, {"compute", "instance", "get", "--help"},
       isMarkdownHelp},
      {"1 with a blank is not either", {{"TARVIX_OLD_HELP", " 1"}}, {"compute", "instance", "get", "--help"},
       isMarkdownHelp},
      {"classic wins over the format", {{"TARVIX_OLD_HELP", "true"}},
       {"compute", "instance", "get", "--format", "json", "--help"}, isClassicHelp},
      {"json help", {}, {"--format", "json", "compute", "instance", "get", "--help"}, json},
      {"yaml help", {}, {"compute", "instance", "get", "--help", "--format=yaml"}, yaml},
      {"table format gives markdown", {}, {"compute", "instance", "get", "--help", "--format", "table"},
       isMarkdownHelp},
      {"help command", {}, {"help", "compute", "instance", "get"}, isMarkdownHelp},
      {"generated command's own template", {{"TARVIX_OLD_HELP", "true"}}, {"compute", "instance", "create", "--help"},
       [](const std::string& out) { return text::HasPrefix(out, "Usage:\n  tarvix compute instance create [flags]\n"); }},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so variables and recorded calls don't carry over.
    HelpFixture f;
    for (const auto& [k, v] : c.env) f.env->Set(k, v);
    auto outcome = f.run(c.args);
    EXPECT_FALSE(outcome.err) << c.name << ": " << outcome.err.Message();
    EXPECT_TRUE(c.check(outcome.out)) << c.name << ":\n" << outcome.out;
    EXPECT_TRUE(f.calls.empty()) << c.name << ": no pager off a terminal";
  }
}

TEST(HelpDispatchTest, GeneratedCommandWithoutTemplateKeepsTheFrameworkHelp) {
  HelpFixture f;
  f.env->Set("TARVIX_OLD_HELP", "true");
  // Taken out before the run, while old help is on, so the command has no template of its own to
  // print.
  f.tree.create->annotations.erase("tarvix_help_old_template");
  auto outcome = f.run({"compute", "instance", "create", "--help"});
  // The framework's built-in help: the short description and its usage.
  EXPECT_TRUE(text::HasPrefix(outcome.out, "Create an instance.\n\nUsage:\n  tarvix compute instance create [flags]"))
      << outcome.out;
}

TEST(HelpDispatchTest, Pagers) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::map<std::string, PagerResult> pagers;
    // The pager commands expected, in the order they are tried; later candidates are absent once
    // one succeeds.
    std::vector<std::string> tried;
    std::vector<std::string> warnings;  // summaries
    bool printedDirectly;
  };
  // With PAGER=bad and both pagers failing, "bad" is tried, then "less -r"; each gave some output,
  // so each brings a warning, and the help is printed directly. A pager that fails without output
  // is passed over with no warning.
  const Case cases[] = {
      {"fallback pager", {}, {{"less -r", {"", true}}}, {"less -r"}, {}, false},
      {"first variable wins", {{"TARVIX_PAGER", "tp"}, {"MANPAGER", "mp"}, {"PAGER", "p"}}, {{"tp", {"", true}}},
       {"tp"}, {}, false},
      {"missing program: no warning, next one", {{"TARVIX_PAGER", "missing"}, {"PAGER", "more"}},
       {{"more", {"", true}}}, {"missing", "more"}, {}, false},
      {"failing pager with output: warning, then the fallback", {{"MANPAGER", "bad"}},
       {{"bad", {"bad: cannot open terminal\n", false}}, {"less -r", {"", true}}}, {"bad", "less -r"},
       {"Pager from env \"MANPAGER\" tried and failed."}, false},
      {"all fail: printed directly", {{"PAGER", "bad"}},
       {{"bad", {"oops\n", false}}, {"less -r", {"less: no\n", false}}}, {"bad", "less -r"},
       {"Pager from env \"PAGER\" tried and failed.", "Pager \"less -r\" tried and failed."}, true},
      {"no alternate screen", {{"TARVIX_NO_ALTERNATE_SCREEN", "True"}}, {}, {}, {}, true},
      {"no alternate screen with 1", {{"TARVIX_NO_ALTERNATE_SCREEN", "1"}}, {}, {}, {}, true},
  };
  for (const Case& c : cases) {
    HelpFixture f;
    f.terminal = true;
    for (const auto& [k, v] : c.env) f.env->Set(k, v);
    f.pagers = c.pagers;
    auto outcome = f.run({"compute", "instance", "get", "--help"});
    std::vector<std::string> tried, warnings;
    for (const auto& call : f.calls) {
      tried.push_back(call.command);
      EXPECT_TRUE(isMarkdownHelp(call.input)) << c.name;
    }
    for (const auto& w : f.warnings) warnings.push_back(w.summary);
    EXPECT_EQ(tried, c.tried) << c.name;
    EXPECT_EQ(warnings, c.warnings) << c.name;
    // The help must reach the output exactly when no pager took it, neither twice nor not at all.
    EXPECT_EQ(isMarkdownHelp(outcome.out), c.printedDirectly) << c.name;
    if (!f.warnings.empty()) EXPECT_FALSE(f.warnings[0].details.empty()) << c.name;
  }
}

TEST(HelpDispatchTest, HelpSwitchesTheFlagsSuffixOff) {
  HelpFixture f;
  // Has to be checked before the run, because asking for help changes the command itself and the
  // change stays afterwards.
  EXPECT_EQ(f.tree.get->UseLine(), "tarvix compute instance get [id] [flags]");
  f.run({"compute", "instance", "get", "--help"});
  EXPECT_EQ(f.tree.get->UseLine(), "tarvix compute instance get [id]");
}

TEST(HelpEnvironmentTest, AcceptedValues) {
  struct Case {
    const char* value;
    bool oldHelp, noAlternate;
  };
  // A variable that is set but empty, or set to "0", counts as off, the same for both switches.
  const Case cases[] = {
      {"true", true, true}, {"TRUE", true, true}, {"True", true, true}, {"1", true, true},
      {"yes", false, false}, {" 1", false, false}, {"", false, false}, {"0", false, false},
  };
  for (const Case& c : cases) {
    env::MapEnv e{{"TARVIX_OLD_HELP", c.value}, {"TARVIX_NO_ALTERNATE_SCREEN", c.value}};
    EXPECT_EQ(OldHelpRequested(e), c.oldHelp) << c.value;
    EXPECT_EQ(NoAlternateScreen(e), c.noAlternate) << c.value;
  }
}

}  // namespace
}  // namespace tarvix::usage
