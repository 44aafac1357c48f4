// The documentation tools over a small tree with every kind of command:
// pages, table of contents, commands list and MCP text, each pinned by a
// golden file, and their rules and failures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>

#include "base/fs/testing_tempdir.h"
#include "base/io/io.h"
#include "cli/custom/docs/commands_list.h"
#include "cli/custom/docs/docs_testing.h"
#include "cli/custom/docs/generate.h"
#include "cli/custom/docs/json_syntaxes.h"
#include "cli/custom/docs/mcp.h"
#include "cli/flags/digit_alias.h"
#include "cli/usage/help.h"
#include "cli/usage/help_renderer.h"
#include "cli/usage/template_funcs.h"
#include "cli/usage/usage_testing.h"

namespace tarvix::cli::docs {
namespace {

namespace sfs = std::filesystem;
using usage::testutil::TestTree;

using testutil::Golden;
using testutil::ReadFile;

// The shared test tree plus what the listing and pages show apart: a
// shorthand, flag aliases, a hidden and a deprecated flag, a group whose
// only child is hidden.
struct DocsTree : TestTree {
  // Targets the three extra flags are bound to by address.
  std::string filter, secret, legacy;
  command::CommandPtr internal;

  DocsTree() {
    usage::RegisterHelpTemplateFuncs();
    // A fixed width keeps the wrapping of help text, and so the golden files, the same on each
    // run.
    usage::SetHelpTextWidth(100);
    usage::SetHelpFunc(*root);
    get->Flags().StringVar(&filter, "filter", "f", "", "a filter of the fields shown");
    // StringVar returns the new flag, so its marks can be set in the same statement. Listings
    // without withHidden must not show this one.
    get->Flags().StringVar(&secret, "secret-knob", "", "", "not for users")->hidden = true;
    get->Flags().StringVar(&legacy, "legacy-name", "", "", "the former name")->annotations["deprecation_details"] = {
        "use --id"};
    // The alias points at the flag id of get, so the listing must give "instance-id" -> "id".
    get->annotations["flag_aliases"] = R"([{"alias":"instance-id","flag":"id","hide_original":false}])";
    internal = make("internal", "Internal tools.", false);
    auto only = make("only-hidden", "Hidden leaf.", true);
    only->hidden = true;
    internal->AddCommand(only);
    root->AddCommand(internal);
    root->disableAutoGenTag = true;
    // Held in a std::function captured by reference because a lambda cannot call itself by name.
    // It runs last, after internal is attached, so that no page of the finished tree carries a
    // changing date.
    std::function<void(command::Command&)> untag = [&untag](command::Command& c) {
      c.disableAutoGenTag = true;
      for (const auto& child : c.Commands()) untag(*child);
    };
    untag(*root);
  }
};

// Reports an error as a test failure but still returns what was written, so callers compare text
// without checking for errors themselves.
std::string listing(command::Command& cmd, const std::string& format, ListOptions options = {}) {
  io::StringWriter out;
  Error err = PrintCommandsList(cmd, out, format, options);
  EXPECT_FALSE(err) << err.Message();
  return out.str();
}

TEST(DocsGolden, PagesAndTableOfContents) {
  DocsTree tree;
  fs::testing::TempDir dir;
  // Starts from the leaf get, yet pages such as version.md are expected below: the reference
  // covers the whole tree whichever command is passed.
  ASSERT_FALSE(GenerateReference(*tree.get, dir.path(), {true, false}));
  const std::string ref = dir.path() + "/reference/";
  // Golden is given the actual text along with the file name, and returns the text to compare
  // with.
  EXPECT_EQ(ReadFile(ref + "compute/instance/create.md"), Golden("create.md", ReadFile(ref + "compute/instance/create.md")));
  EXPECT_EQ(ReadFile(ref + "compute/instance/get.md"), Golden("get.md", ReadFile(ref + "compute/instance/get.md")));
  EXPECT_EQ(ReadFile(ref + "compute/instance/index.md"),
            Golden("instance-index.md", ReadFile(ref + "compute/instance/index.md")));
  EXPECT_EQ(ReadFile(dir.path() + "/toc-commands.yaml"),
            Golden("toc-commands.yaml", ReadFile(dir.path() + "/toc-commands.yaml")));
  // Undocumented commands have no page; neither do the subtrees of hidden
  // and v1 groups, nor a group with nothing available in it.
  EXPECT_TRUE(sfs::exists(ref + "index.md"));
  EXPECT_TRUE(sfs::exists(ref + "version.md"));
  EXPECT_FALSE(sfs::exists(ref + "internal"));
  // Covers a hidden command, a topic, both possible forms of the v1 group, and the hidden leaf
  // under internal.
  for (const char* absent : {"compute/instance/hidden-and-long-name.md", "compute/instance/topic.md",
                             "compute/instance/v1", "compute/instance/v1.md", "internal/only-hidden.md"}) {
    EXPECT_FALSE(sfs::exists(ref + absent)) << absent;
  }
  EXPECT_TRUE(sfs::exists(ref + "compute/instance/old.md")) << "deprecated commands are documented";
  // Follows from the fixture having turned the tag off on each command; with it the page would
  // change from day to day.
  EXPECT_EQ(ReadFile(ref + "compute/instance/old.md").find("Auto generated"), std::string::npos);
}

TEST(DocsGolden, MintlifyPagesAndTableOfContents) {
  DocsTree tree;
  // A runnable group whose only subcommand is hidden: it has a page, but
  // no place in the navigation.
  auto tools = TestTree::make("tools", "Tools.", true);
  auto secret = TestTree::make("secret", "Hidden leaf.", true);
  secret->hidden = true;
  tools->AddCommand(secret);
  tree.root->AddCommand(tools);
  fs::testing::TempDir dir;
  ASSERT_FALSE(GenerateReference(*tree.get, dir.path(), {true, true}));
  const std::string ref = dir.path() + "/reference/";
  // The golden name is given apart from the page path because index.mdx alone would not say which
  // group it belongs to.
  for (const auto& [page, name] : std::vector<std::pair<std::string, std::string>>{
           {"compute/instance/create.mdx", "create.mdx"},
           {"compute/instance/get.mdx", "get.mdx"},
           {"compute/instance/index.mdx", "instance-index.mdx"},
           {"version.mdx", "version.mdx"}}) {
    EXPECT_EQ(ReadFile(ref + page), Golden(name, ReadFile(ref + page))) << page;
  }
  std::string toc = ReadFile(dir.path() + "/toc-commands.json");
  EXPECT_EQ(toc, Golden("toc-commands.json", toc));
  EXPECT_TRUE(sfs::exists(ref + "tools/index.mdx"));
  EXPECT_EQ(toc.find("tools"), std::string::npos);
  // The same group does appear in the legacy table of contents, with an .md link, so the two
  // tables apply different rules to a group without visible subcommands.
  EXPECT_NE(LegacyToc(*tree.root).find("      - name: tools\n          href: reference/tools/index.md\n"),
            std::string::npos)
      << LegacyToc(*tree.root);
  EXPECT_FALSE(sfs::exists(dir.path() + "/toc-commands.yaml"));
  EXPECT_FALSE(sfs::exists(dir.path() + "/snippets")) << "no date without the tag";
  // A stray .md page anywhere under reference would mean that the two output kinds had been mixed.
  for (const auto& entry : sfs::recursive_directory_iterator(ref)) {
    if (entry.is_regular_file()) EXPECT_EQ(entry.path().extension(), ".mdx") << entry.path();
  }
}

TEST(DocsGolden, MintlifyGenerationDate) {
  DocsTree tree;
  // Only version carries the tag.
  tree.version->disableAutoGenTag = false;
  fs::testing::TempDir dir;
  ASSERT_FALSE(GenerateReference(*tree.get, dir.path(), {false, true}));
  std::string snippet = ReadFile(dir.path() + "/snippets/autogenerated/cli/reference-generation-date.mdx");
  // The date depends on the day of the run, so its shape is checked instead of a golden file.
  // "5-Mar-2025" fits, "05-Mar-2025" does not, as the first digit must be 1 to 9. regex_match
  // covers the whole file, including the final newline.
  EXPECT_TRUE(std::regex_match(snippet, std::regex("_Auto generated on [1-9][0-9]?-[A-Z][a-z]{2}-[0-9]{4}_\n")))
      << snippet;
  std::string page = ReadFile(dir.path() + "/reference/version.mdx");
  // The import must come after the front matter closes and before the page body opens.
  EXPECT_NE(page.find("sidebarTitle: version\n---\n\nimport ReferenceGenerationDate from "
                      "\"/snippets/autogenerated/cli/reference-generation-date.mdx\";\n\n<div>"),
            std::string::npos)
      << page;
  EXPECT_TRUE(page.ends_with("</div>\n\n<ReferenceGenerationDate />\n")) << page;
  // get is still untagged, so one tagged command must not put the date on other pages.
  EXPECT_EQ(ReadFile(dir.path() + "/reference/compute/instance/get.mdx").find("ReferenceGenerationDate"),
            std::string::npos);
  // Without the Mintlify switch no snippet is written, whatever the tag.
  fs::testing::TempDir internal;
  // Uses a fresh directory, since the first run has already left a snippet in the other one.
  ASSERT_FALSE(GenerateReference(*tree.get, internal.path(), {false, false}));
  EXPECT_FALSE(sfs::exists(internal.path() + "/snippets"));
}

TEST(DocsGolden, CommandsListForms) {
  DocsTree tree;
  // In field order: no "inner" commands, deprecation marks shown, hidden flags shown.
  ListOptions all{false, true, true};
  // Here too the leaf get is passed, and the listing starts from the root all the same.
  EXPECT_EQ(listing(*tree.get, "json", all), Golden("commands-list.json", listing(*tree.get, "json", all)));
  EXPECT_EQ(listing(*tree.get, "yaml", all), Golden("commands-list.yaml", listing(*tree.get, "yaml", all)));
  EXPECT_EQ(listing(*tree.get, "text", all), Golden("commands-list.txt", listing(*tree.get, "text", all)));
  EXPECT_FALSE(flags::DisableFlagNormalization.load()) << "the switch is off again after the listing";
}

TEST(DocsGolden, MCPText) {
  DocsTree tree;
  ::unsetenv("TARVIX_OLD_HELP");
  // The variable was cleared above so that the first run starts from a known state. The later run
  // with it set must give the same text, which shows that the caller's setting does not leak into
  // the output.
  std::string text = MCPCommandsTree(*tree.version);
  EXPECT_EQ(text, Golden("mcp.txt", text));
  EXPECT_EQ(std::getenv("TARVIX_OLD_HELP"), nullptr) << "an unset variable is unset again";
  ::setenv("TARVIX_OLD_HELP", "true", 1);
  EXPECT_EQ(MCPCommandsTree(*tree.version), text);
  // The caller's value has to be back after the call, just as an unset variable had to stay unset.
  EXPECT_STREQ(std::getenv("TARVIX_OLD_HELP"), "true");
  ::unsetenv("TARVIX_OLD_HELP");
}

TEST(CommandsList, RecordRules) {
  DocsTree tree;
  // Without the options: no deprecation marks, no hidden flags, no inner.
  std::string plain = listing(*tree.root, "json");
  // The stem "deprecat" catches both "deprecated" and "deprecation_details" in one search.
  EXPECT_EQ(plain.find("deprecat"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("secret-knob"), std::string::npos);
  EXPECT_NE(plain.find(R"("aliases":{"instance-id":"id"})"), std::string::npos) << plain;
  // An alias command shows its target's path and flags; the flag aliases
  // are the command's own.
  EXPECT_NE(plain.find(R"({"name":"vm","short":"get an instance","flags":["filter","full","id","legacy-name","view"],)"
                       R"("alias_of":"compute instance get"})"),
            std::string::npos)
      << plain;
  // Only withHidden is on here. The newline in the expected text also shows that no mark follows
  // the flag.
  std::string withHidden = listing(*tree.root, "text", {false, false, true});
  EXPECT_NE(withHidden.find("  --secret-knob\n"), std::string::npos);
  // A child of a deprecated group is deprecated in the records, not in the
  // text outline unless it carries its own mark.
  tree.instance->annotations["deprecated"] = "use vm";
  ListOptions deprecated{false, true, false};
  std::string json = listing(*tree.root, "json", deprecated);
  // Only legacy-name turns into an object, because it alone has details; its neighbours stay plain
  // strings. The command's "deprecated" comes from the group above it.
  EXPECT_NE(json.find(R"({"name":"get","short":"get an instance","deprecated":true,"flags":["filter","full","id",)"
                      R"({"deprecated":true,"deprecation_details":"use --id","name":"legacy-name"},"view"],)"
                      R"("aliases":{"instance-id":"id"}})"),
            std::string::npos)
      << json;
  std::string text = listing(*tree.root, "text", deprecated);
  EXPECT_NE(text.find(" tarvix compute instance (deprecated)\n"), std::string::npos) << text;
  // The newline right after "get" is the point of this check: with a mark, " (deprecated)" would
  // stand between them.
  EXPECT_NE(text.find(" tarvix compute instance get\n"), std::string::npos) << text;
}

// Flags come as the command lists them: in definition order where it keeps
// that order, alike in every form.
TEST(CommandsList, FlagsInTheCommandsOrder) {
  DocsTree tree;
  // Without this the flags would come sorted and async would be first; in definition order it is
  // last.
  tree.create->Flags().sortFlags = false;
  const std::string inOrder = "name, size-gibibytes, size-bytes, labels, async";
  auto names = [](const nlohmann::json& flags) {
    std::string out;
    for (const auto& f : flags) out += (out.empty() ? "" : ", ") + f.get<std::string>();
    return out;
  };
  nlohmann::json json = nlohmann::json::parse(listing(*tree.root, "json"));
  // Steps down from the root through compute and instance to create, each the first child. The
  // assertion on the name stops the test if the tree's order changes.
  const nlohmann::json& create = json["subcommands"][0]["subcommands"][0]["subcommands"][0];
  ASSERT_EQ(create["name"], "create") << create.dump();
  EXPECT_EQ(names(create["flags"]), inOrder) << "json";
  std::string yaml = listing(*tree.root, "yaml");
  // The line for get closes the expected text, which proves that async is the last flag and that
  // nothing follows the list.
  EXPECT_NE(yaml.find("              flags:\n                - name\n                - size-gibibytes\n"
                      "                - size-bytes\n                - labels\n                - async\n"
                      "            - name: get\n"),
            std::string::npos)
      << yaml;
  std::string text = listing(*tree.root, "text");
  EXPECT_NE(text.find(" tarvix compute instance create\n  Flags:\n  --name\n  --size-gibibytes\n  --size-bytes\n"
                      "  --labels\n  --async\n"),
            std::string::npos)
      << text;
}

TEST(CommandsList, Errors) {
  struct Case {
    std::string aliases;
    std::string message;
  };
  // One case for each failure: an alias equal to a flag of the command itself, one equal to an
  // inherited flag, an unknown flag, and unreadable JSON. In the second, "fmt" is accepted first
  // because format is found among the inherited flags, so a good entry does not hide a bad one
  // after it.
  const Case cases[] = {
      {R"([{"alias":"full","flag":"id"}])",
       "collecting commands: compute instance get collecting aliases for command get: alias \"full\" is shadowing "
       "an existing local flag"},
      {R"([{"alias":"fmt","flag":"format"},{"alias":"debug","flag":"id"}])",
       "collecting commands: compute instance get collecting aliases for command get: alias \"debug\" is "
       "shadowing an existing inherited flag"},
      {R"([{"alias":"x","flag":"nope"}])",
       "collecting commands: compute instance get collecting aliases for command get: flag \"nope\" not found for "
       "alias \"x\""},
      {"{", "collecting commands: compute instance get collecting aliases for command get: unmarshalling flag "
            "aliases: the annotation is not a JSON list of aliases"},
  };
  for (const Case& c : cases) {
    // A new tree for each case, as the annotation is overwritten. The expected path starts at
    // "compute" since the root has no parent to add its name.
    DocsTree tree;
    tree.get->annotations["flag_aliases"] = c.aliases;
    io::StringWriter out;
    Error err = PrintCommandsList(*tree.root, out, "yaml", {});
    ASSERT_TRUE(err) << c.aliases;
    EXPECT_EQ(err.Message(), c.message);
    EXPECT_EQ(out.str(), "") << "a document is written whole or not at all";
    EXPECT_FALSE(flags::DisableFlagNormalization.load());
  }
  DocsTree tree;
  io::StringWriter out;
  // These three calls write nothing, so out is still empty for the text check at the end.
  EXPECT_EQ(PrintCommandsList(*tree.root, out, "table", {}).Message(), "table format is not supported");
  EXPECT_EQ(PrintCommandsList(*tree.root, out, "jsonpath", {}).Message(), "jsonpath format is not supported");
  EXPECT_EQ(PrintCommandsList(*tree.root, out, "xml", {}).Message(), "unknown format: xml");
  // The text outline keeps what it wrote before the failing command.
  tree.get->annotations["flag_aliases"] = R"([{"alias":"full","flag":"id"}])";
  Error err = PrintCommandsList(*tree.root, out, "text", {});
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(err.Message().rfind("printing commands: compute instance get collecting aliases", 0), 0u)
      << err.Message();
  // The outline must begin with the root's heading even though the call returned an error.
  EXPECT_EQ(out.str().rfind(" tarvix\n", 0), 0u) << out.str();
}

TEST(MCP, PruneFlagLines) {
  struct Case {
    std::string help;
    std::string want;
  };
  // In turn: help without a flags section leaves a single newline; the lines for --async and
  // --full go, and so does --b because its text mentions --diff, while the Global Flags section is
  // dropped; another heading ends a section and a second "Flags:" opens one again; a line of 70000
  // characters comes through uncut.
  const Case cases[] = {
      {"Usage:\n  x\n", "\n"},
      {"Usage:\nFlags:\n  --a   A.\n  --async   Do not wait.\n  --b   B, unlike --diff.\n  --full  All.\n"
       "\nGlobal Flags:\n  --c   C.\n",
       "  --a   A.\n\n"},
      {"Flags:\n  --a\nExit Codes:\n  3  x\nFlags:\n  --b\n", "  --a\n  --b\n"},
      {"Flags:\n  --" + std::string(70000, 'x') + "\n", "  --" + std::string(70000, 'x') + "\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(PruneFlagLines(c.help), c.want) << c.help.substr(0, 80);
}

TEST(JSONSyntaxes, BothFlavours) {
  // One string property is enough to tell the tabs apart: Full shows its type, the copy-paste form
  // an empty value inside the quoted command. The spaces at the line ends are part of the expected
  // text.
  const std::string schema = R"({"type":"structure","children":{"name":{"name":"name","type":"string"}}})";
  EXPECT_EQ(GenerateJSONSyntaxes(schema, "tarvix x create", false),
            "{% cut \"Input argument JSON Schema\" %}\n\n{% list tabs %}\n"
            "\n- Full\n\n  ```json\n  {                \n    \"name\": string \n  }\n  ```\n"
            "\n- CopyPaste Friendly\n\n  ```json\n  tarvix x create '\n  {            \n    \"name\": \"\" \n  }\n  '\n"
            "  ```\n\n{% endlist %}\n\n{% endcut %}\n\n");
  // Unparsable input must still give a complete frame. The opening tags are checked here and the
  // closing ones below, since an unclosed tag would spoil the rest of the page.
  std::string bad = GenerateJSONSyntaxes("not json", "tarvix x", true);
  EXPECT_EQ(bad.rfind("<Expandable title=\"Input argument JSON Schema\">\n\n<Tabs>\n\n<Tab title=\"Full\">\n\n", 0),
            0u)
      << bad;
  EXPECT_NE(bad.find("</Tab>\n\n</Tabs>\n\n\n</Expandable>\n\n"), std::string::npos) << bad;
}

TEST(GenerationDate, DayWithoutLeadingZero) {
  // Noon UTC is the same day in the zones the machines run in.
  using namespace std::chrono;
  // A one-digit day prints as "5", not "05"; the next case shows that a two-digit day is kept
  // whole.
  EXPECT_EQ(GenerationDate(sys_days{year{2025} / March / 5} + hours{12}), "5-Mar-2025");
  EXPECT_EQ(GenerationDate(sys_days{year{2026} / December / 31} + hours{12}), "31-Dec-2026");
}

}  // namespace
}  // namespace tarvix::cli::docs
