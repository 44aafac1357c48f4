/*
 * Tests the classic help by setting templates on the commands of a sample tree, running them into
 * string writers and comparing the pages, whole or in parts. The helper classic does this for a
 * single page, with the template from the command's annotation or else the built-in one. Further
 * tests cover how templates are inherited and cleared, a copy of the template that generated
 * commands carry, the flag sets a template reads, and the formatting helpers called directly.
 * Templates and contexts stay on the commands after a page is made, so the order of steps within a
 * test matters.
 */
#include "cli/usage/old_help.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/text/strings.h"
#include "cli/usage/docgen.h"
#include "cli/usage/template_funcs.h"
#include "cli/usage/usage_testing.h"

namespace tarvix::usage {
namespace {

using testutil::Golden;
using testutil::TestTree;

// The classic help of cmd, with the built-in template unless cmd carries one.
std::string classic(TestTree& t, command::Command& cmd) {
  auto it = cmd.annotations.find("tarvix_help_old_template");
  // Set anew on each call, so a changed annotation takes effect on the next page. The built-in
  // text is trimmed of its final line break, which therefore is missing from the pages compared
  // here. The template stays on cmd after the call.
  SetHelpTemplate(cmd, it != cmd.annotations.end() ? it->second
                                                   : std::string(text::TrimSpace(ClassicHelpTemplate())));
  auto out = std::make_shared<io::StringWriter>();
  auto err = std::make_shared<io::StringWriter>();
  // The writers go on the root, while the help is written through cmd: a command below the root
  // reaches them by way of its ancestors.
  t.root->SetOut(out);
  t.root->SetErr(err);
  // No fallback is needed, since cmd has just been given a template of its own. A template that
  // fails to parse or run would show in the check of err below.
  RunTemplateHelp(cmd, {}, nullptr);
  EXPECT_EQ(err->str(), "");
  return out->str();
}

class ClassicHelpTest : public ::testing::Test {
 protected:
  // Templates are parsed with the help functions, so these have to be registered before a page is
  // made. The fixture does it before each of its tests, hence several times in one process.
  void SetUp() override { RegisterHelpTemplateFuncs(); }
};

TEST_F(ClassicHelpTest, GoldenPages) {
  TestTree t;
  struct Case {
    const char* name;
    command::Command* cmd;
  };
  const Case cases[] = {
      {"root", t.root.get()},        {"instance", t.instance.get()}, {"get", t.get.get()},
      {"create", t.create.get()},    {"version", t.version.get()},
  };
  for (const Case& c : cases) {
    std::string got = classic(t, *c.cmd);
    EXPECT_EQ(got, Golden(std::string("classic_") + c.name + ".txt", got)) << c.name;
  }
  // The context stays on get from here on, so its plain page has to be made in the loop above,
  // before this one.
  t.get->SetContext(t.ThroughAlias());
  std::string alias = classic(t, *t.get);
  EXPECT_EQ(alias, Golden("classic_get_alias.txt", alias));
}

TEST_F(ClassicHelpTest, Blocks) {
  TestTree t;
  std::string group = classic(t, *t.instance);
  EXPECT_NE(group.find("Usage:\n  tarvix compute instance [command]\n"), std::string::npos) << group;
  EXPECT_NE(group.find("Local Aliases:\n  instance, inst\n"), std::string::npos);
  // The hidden sibling's long name sets the column for every entry.
  EXPECT_NE(group.find("\n  get                  get an instance\n"), std::string::npos) << group;
  // The deprecation note takes the place beside the name and the description moves to the lines
  // below it. They are indented by 23: the name column of 20, the margin of two before it and the
  // blank after it, which is the 3 that the template adds to the padding.
  EXPECT_NE(group.find("\n  old                  [deprecated: supported until 2027-03-31] Use get instead. \n"
                       "                       the old way\n"
                       "                       kept for now"),
            std::string::npos)
      << group;
  // A hidden command widens the column but gets no line of its own.
  EXPECT_EQ(group.find("hidden-and-long-name"), std::string::npos);
  EXPECT_EQ(group.find("topic"), std::string::npos);

  std::string get = classic(t, *t.get);
  // The example goes into the page as data and is not parsed as a template again, so its own
  // braces come out as written.
  EXPECT_NE(get.find("Examples:\n```\n{{ .CLIName }} compute instance get <id>\n```"), std::string::npos) << get;
  EXPECT_NE(get.find("  tarvix compute instance get [id] [flags]"), std::string::npos);

  t.get->SetContext(t.ThroughAlias());
  std::string alias = classic(t, *t.get);
  // The path the user typed comes first, and the line of the command it stands for follows.
  EXPECT_NE(alias.find("Usage:\n  tarvix vm - is alias for:\n  tarvix compute instance get [id] [flags]"),
            std::string::npos)
      << alias;
  EXPECT_NE(alias.find("Alias chain:\n  tarvix vm - An alias of \"tarvix compute instance get\""), std::string::npos)
      << alias;

  std::string version = classic(t, *t.version);
  EXPECT_NE(version.find("Exit Codes:\n  0   The version was printed.\n  10  The version is unknown.\n"
                         "  The CLI also uses its standard exit codes.\n"),
            std::string::npos)
      << version;
  // This looks at the page made earlier for get: a command without exit codes shows no heading for
  // them either, because the template's with block skips an empty text.
  EXPECT_EQ(get.find("Exit Codes:"), std::string::npos);
}

TEST_F(ClassicHelpTest, TemplateInheritanceAndFallback) {
  TestTree t;
  // Only the group compute has a template. The page for get, two levels below, uses its text but
  // is run with get as data, so .Name gives get and not compute.
  SetHelpTemplate(*t.compute, "compute's template for {{.Name}}\n");
  auto out = std::make_shared<io::StringWriter>();
  t.root->SetOut(out);
  RunTemplateHelp(*t.get, {}, nullptr);
  EXPECT_EQ(out->str(), "compute's template for get\n");
  // An empty template clears the command's own, so the fallback runs.
  SetHelpTemplate(*t.compute, "");
  bool fellBack = false;
  // The search now climbs from get past compute to the root without finding a template, which is
  // the one case where the fallback is called.
  RunTemplateHelp(*t.get, {}, [&](command::Command&, const command::Args&) { fellBack = true; });
  EXPECT_TRUE(fellBack);
  // A broken template reports its error on the error stream.
  auto err = std::make_shared<io::StringWriter>();
  t.root->SetErr(err);
  // Set on get itself, so it is found before any template of an ancestor. Parsing fails on the
  // unknown function, and nothing of the template is run.
  SetHelpTemplate(*t.get, "{{nosuch}}");
  RunTemplateHelp(*t.get, {}, nullptr);
  EXPECT_EQ(err->str(), "template: top:1: function \"nosuch\" not defined\n");
  // Leaves get without a template of its own again.
  SetHelpTemplate(*t.get, "");
}

// The fixed head and tail of the template that every generated command
// carries, with its pre-rendered proto flags between them.
std::string generatedTemplate(const std::string& protoFlags) {
  // The pieces are lines, joined with line breaks below; an empty piece makes a blank line. The
  // last one ends without a break, so the pre-rendered flags follow its closing end directly and
  // lie outside the condition around the Flags heading.
  const char* head[] = {
      R"({{if ne .Long ""}}{{print .Long "\n\n"}}{{else if ne .Short ""}}{{print .Short "\n\n"}}{{end}}Usage:{{if gt (len (. | aliasesUsed)) 0}})",
      R"(  {{. | usedPath}} - is alias for:{{end}}{{if .Runnable}})",
      R"(  {{.UseLine}}{{end}}{{if .HasAvailableSubCommands}})",
      R"(  {{.CommandPath}} [command]{{end}}{{if gt (len (. | aliasesUsed)) 0}})",
      "",
      R"(Alias chain:{{range $alias := (. | aliasesUsed)}})",
      R"(  {{ $alias.CommandPath }} - {{ $alias.Short }}{{end}}{{end}}{{if gt (len .Aliases) 0}})",
      "",
      "Local Aliases:",
      R"(  {{.NameAndAliases}}{{end}}{{if .HasExample}})",
      "",
      "Examples:",
      R"({{.Example}}{{end}}{{if .HasAvailableSubCommands}}{{$cmds := .Commands}}{{if eq (len .Groups) 0}})",
      "",
      R"(Available Commands:{{range $cmds}}{{if (or .IsAvailableCommand (eq .Name "help"))}})",
      R"(  {{rpad .NameAndAliases (. | nameAndAliasesPadding) }} {{ (index .Annotations "deprecation_details") | deprecatedInfoForSubcommand }}{{ printMultilineWithPadding .Short ( sum (. | nameAndAliasesPadding) 3 ) (index .Annotations "deprecation_details") }}{{end}}{{end}}{{else}}{{range $group := .Groups}})",
      "",
      R"({{.Title}}{{range $cmds}}{{if (and (eq .GroupID $group.ID) (or .IsAvailableCommand (eq .Name "help")))}})",
      R"(  {{rpad .NameAndAliases (. | nameAndAliasesPadding) }} {{.Short}}{{end}}{{end}}{{end}}{{if not .AllChildCommandsHaveGroup}})",
      "",
      R"(Additional Commands:{{range $cmds}}{{if (and (eq .GroupID "") (or .IsAvailableCommand (eq .Name "help")))}})",
      R"(  {{rpad .NameAndAliases (. | nameAndAliasesPadding) }} {{.Short}}{{end}}{{end}}{{end}}{{end}}{{end}})",
      R"({{if .HasAvailableLocalFlags}})",
      "Flags:",
      R"({{.LocalFlags | excludeProtoFlags | printFlags}}{{end}})",
  };
  const char* tail[] = {
      R"({{with (. | exitCodesText)}})", "Exit Codes:", "{{.}}", R"({{end}}{{if .HasAvailableInheritedFlags}})",
      "Global Flags:", R"({{.InheritedFlags | printFlags }}{{end}})",
  };
  std::vector<std::string> h(std::begin(head), std::end(head)), t(std::begin(tail), std::end(tail));
  std::string headText = text::Join(h, "\n"), tailText = text::Join(t, "\n");
  // The sizes guard against an accidental edit of the pieces. With the 24 bytes of the flag line
  // used below they make 1552 + 24 + 143 = 1719, the total that GeneratedCommandTemplate expects.
  EXPECT_EQ(headText.size(), 1552u);
  EXPECT_EQ(tailText.size(), 143u);
  return headText + protoFlags + tailText;
}

TEST_F(ClassicHelpTest, GeneratedCommandTemplate) {
  TestTree t;
  std::string id;
  auto get = TestTree::make("get [id]", "Returns the specified instance.", true);
  // The flag exists on the command, which makes the Flags heading appear, but its annotation lets
  // excludeProtoFlags leave it out of the list. So --id is shown once, from the pre-rendered line,
  // and not a second time by printFlags.
  get->Flags().StringVar(&id, "id", "", "", "")->annotations["generated_from_proto"] = {"true"};
  get->annotations["generated_from_proto"] = "true";
  get->annotations["tarvix_help_old_template"] = generatedTemplate("  --id <value> (string)\n");
  EXPECT_EQ(get->annotations["tarvix_help_old_template"].size(), 1719u);
  // Added to the tree before the page is made, since the full path in the usage line and the
  // global flags come from the parents.
  t.instance->AddCommand(get);
  std::string got = classic(t, *get);
  EXPECT_EQ(got, Golden("classic_generated_get.txt", got));
  EXPECT_TRUE(text::HasPrefix(got, "Returns the specified instance.\n\nUsage:\n  tarvix compute instance get [id] [flags]\n\n"
                                   "Flags:\n  --id <value> (string)\n\nGlobal Flags:\n"))
      << got;

  // The same template on a group lists its commands.
  t.instance->annotations["tarvix_help_old_template"] = generatedTemplate("");
  // The annotation set above replaces the built-in template that classic would otherwise use for
  // the group. The column is again 20 wide, so create is followed by 15 blanks.
  std::string group = classic(t, *t.instance);
  EXPECT_NE(group.find("Available Commands:\n  create               Create an instance.\n"), std::string::npos) << group;
}

// The flag sets a template reads are the command's own: listed, filtered
// by excludeProtoFlags or asked about, they give what the command's sets do.
TEST_F(ClassicHelpTest, FlagSetsAreTheCommandsOwn) {
  TestTree t;
  bool secret = false;
  // A hidden flag on a group, so that the comparison covers a set holding a flag that is not meant
  // to be listed.
  t.compute->Flags().BoolVar(&secret, "secret", "", false, "")->hidden = true;
  // Spells a bool the way a template prints it.
  auto yes = [](bool b) { return std::string(b ? "true" : "false"); };
  struct Case {
    const char* text;
    // Computes the expected text from the command directly, so the cases hold for whichever
    // command they are run on and need no literal pages.
    std::function<std::string(command::Command&)> want;
  };
  const Case cases[] = {
      {"{{.LocalFlags | excludeProtoFlags | printFlags}}",
       [](command::Command& c) { return PrintFlags(ExcludeProtoFlags(c.LocalFlags())); }},
      {"{{.LocalFlags | printFlags}}{{.LocalFlags.HasFlags}}",
       [&](command::Command& c) { return PrintFlags(c.LocalFlags()) + yes(c.LocalFlags().HasFlags()); }},
      {"{{.HasAvailableLocalFlags}} {{.LocalFlags.HasAvailableFlags}}",
       [&](command::Command& c) { return yes(c.HasAvailableLocalFlags()) + " " + yes(c.LocalFlags().HasAvailableFlags()); }},
      {"{{.HasAvailableInheritedFlags}}{{.InheritedFlags | printFlags}}",
       [&](command::Command& c) { return yes(c.HasAvailableInheritedFlags()) + PrintFlags(c.InheritedFlags()); }},
  };
  for (command::Command* cmd : {t.create.get(), t.get.get(), t.compute.get(), t.root.get()}) {
    for (const Case& c : cases) {
      // Runs the text as it is given, without setting it on the command, so no case affects the
      // next.
      auto got = ExecuteHelpTemplate(*cmd, c.text);
      ASSERT_TRUE(got.ok()) << c.text << ": " << got.error().Message();
      EXPECT_EQ(*got, c.want(*cmd)) << cmd->Name() << ": " << c.text;
    }
  }
}

// Calls the helpers directly, without a template, and so does without the fixture that registers
// them.
TEST(TemplateFuncsTest, Helpers) {
  struct Case {
    const char* text;
    int padding;
    const char* details;
    const char* want;
  };
  // Without details the first line stays unpadded, as it continues the line of the name, and only
  // the later ones are indented. With details the text starts on a new line and its first line is
  // indented too. An empty text gives nothing in either case, not even the line break.
  const Case cases[] = {
      {"one line", 5, "", "one line"},
      {"first\nsecond", 4, "", "first\n    second"},
      {"first\nsecond", 2, "{}", "\n  first\n  second"},
      {"", 3, "{}", ""},
      {"", 3, "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintMultilineWithPadding(c.text, c.padding, c.details), c.want) << c.text;

  TestTree t;
  // The name hidden-and-long-name has 20 letters and dashes, which is the width expected for its
  // sibling get.
  EXPECT_EQ(NameAndAliasesPadding(*t.get), 20) << "the hidden sibling counts";
  EXPECT_EQ(NameAndAliasesPadding(*t.root), 6);
  EXPECT_EQ(PrintFlags(t.version->LocalFlags()), "  --full  (bool) Display full version.\n");
}

}  // namespace
}  // namespace tarvix::usage
