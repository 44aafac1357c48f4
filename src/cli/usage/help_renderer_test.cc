/*
 * Checks the help pages at three levels: whole pages against golden files, single sections and
 * small hand-made DocData values, and the helpers for input structures and widths. Pages are made
 * through GenerateDoc or GenerateHelp from a command, or by calling the renderer directly on
 * DocData. Since the description width is process-wide state, the page tests share a fixture that
 * fixes it, while the tests of the helpers do without.
 */
#include "cli/usage/help_renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "base/text/strings.h"
#include "cli/usage/annotations.h"
#include "cli/usage/entry_json.h"
#include "cli/usage/structured_help.h"
#include "cli/usage/usage_testing.h"

namespace tarvix::usage {
namespace {

using testutil::Golden;
using testutil::TestTree;

class HelpRendererTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so pages do not depend on the terminal the tests run in,
  // nor on the width of -10 that WrapsDescriptions leaves behind.
  void SetUp() override { SetHelpTextWidth(140); }
};

// A failed rendering is recorded as a test failure and gives "", so the calling test goes on to
// its own checks instead of reading a result that is not there.
std::string markdownOf(command::Command& cmd) {
  auto md = GenerateDoc(cmd, TerminalMarkdownRenderer());
  EXPECT_TRUE(md.ok());
  return md.ok() ? *md : std::string();
}

TEST_F(HelpRendererTest, GoldenPages) {
  TestTree t;
  struct Case {
    const char* name;
    command::Command* cmd;
  };
  const Case cases[] = {
      {"root", t.root.get()},
      {"instance", t.instance.get()},
      {"get", t.get.get()},
      {"create", t.create.get()},
      {"version", t.version.get()},
  };
  // Each command is checked in both forms, so a change in the terminal rendering alone shows up in
  // the .txt file while the .md file still matches.
  for (const Case& c : cases) {
    std::string md = markdownOf(*c.cmd);
    EXPECT_EQ(md, Golden(std::string("help_") + c.name + ".md", md)) << c.name;
    std::string shown = GenerateHelp(*c.cmd);
    EXPECT_EQ(shown, Golden(std::string("help_") + c.name + ".txt", shown)) << c.name;
  }
}

TEST_F(HelpRendererTest, Sections) {
  TestTree t;
  std::string get = markdownOf(*t.get);
  // The section order of the page.
  size_t last = 0;
  // The name heading opens the page at offset 0, which is not greater than the initial last, so
  // the first heading is exempt from the order check.
  bool first = true;
  for (const char* heading : {"## NAME", "## SYNOPSIS", "## EXAMPLES", "## POSITIONAL ARGUMENTS", "## OPTIONS",
                              "## GLOBAL OPTIONS"}) {
    size_t at = get.find(heading);
    ASSERT_NE(at, std::string::npos) << heading;
    if (!first) EXPECT_GT(at, last) << heading;
    first = false;
    last = at;
  }
  EXPECT_NE(get.find("**tarvix compute instance get [id]**"), std::string::npos);
  EXPECT_NE(get.find("\u00a0\u2022 BASIC"), std::string::npos) << "enum values are bullets";
  // The four blanks inside the fence are ordinary ones and its lines have no hard break, unlike
  // the text around it, so the example can be copied into a shell.
  EXPECT_NE(get.find("```\n    tarvix compute instance get <id>\n```\n"), std::string::npos)
      << "examples are indented inside their fences, as written";

  std::string version = markdownOf(*t.version);
  EXPECT_LT(version.find("## EXIT CODES"), version.find("## GLOBAL OPTIONS"));
  // The two blanks before the line break are the Markdown hard break that PrepareMarkdownText
  // adds; the empty line after it stays empty.
  EXPECT_NE(version.find("The CLI also uses its standard exit codes.  \n\n## GLOBAL OPTIONS"), std::string::npos);

  std::string create = markdownOf(*t.create);
  size_t schema = create.find("## INPUT SCHEMA");
  ASSERT_NE(schema, std::string::npos);
  // The page's last line has no line break after it but still gets the two blanks of the hard
  // break, hence three characters.
  EXPECT_EQ(create.substr(create.size() - 3), "'  ") << "the page ends with the closing quote";
  // Proto flags first, a blank line, then the others.
  EXPECT_LT(create.find("**--size-gibibytes**"), create.find("**--async**"));
}

TEST_F(HelpRendererTest, SmallCases) {
  struct Case {
    const char* name;
    DocData data;
    std::string want;
  };
  DocData bare;
  bare.UsedPath = "tarvix thing";
  DocData useLine;
  useLine.UsedPath = "tarvix get";
  useLine.Synopsis = SynopsisInfo{"tarvix get <id>"};
  DocData multi;
  multi.UsedPath = "tarvix x";
  // The description column starts at 6, and a line's own indentation is kept on top of it: the two
  // blanks before "indented" put it at 8. The capital and the full stop in the expected text come
  // from formatting, not from the input.
  multi.Long = "first line\n\n  indented";
  // The Markdown before its preparation for rendering.
  const Case cases[] = {
      {"no description", bare, "## NAME\n    **tarvix thing**\n\n"},
      {"use line escapes angle brackets", useLine,
       "## NAME\n    **tarvix get**\n\n## SYNOPSIS\n    **tarvix get \\<id>**\n\n"},
      {"long description keeps its lines", multi,
       "## NAME\n    **tarvix x**\n      First line\n\n        indented.\n\n"},
  };
  for (const Case& c : cases) {
    auto md = TerminalMarkdownRenderer().Render(c.data);
    ASSERT_TRUE(md.ok());
    // Both sides go through PrepareMarkdownText, so the cases can be written with ordinary blanks
    // and without hard breaks.
    EXPECT_EQ(*md, PrepareMarkdownText(c.want)) << c.name;
  }
}

// The schema's comments are plain text: their marks are escaped and show as
// written. The CLI writes its own descriptions, positional arguments and
// flags in Markdown: those marks are rendered, on the command's page and in
// its parent's list of commands. A flag's usage goes by the flag: one of the
// CLI's own on a generated command is Markdown too.
TEST_F(HelpRendererTest, EscapesOnlyTheSchemasText) {
  // Holds marks for bold and italics and an opening angle bracket, which get a backslash when
  // escaped, along with '&' and '>', which stay as they are.
  const std::string text = "**Bold:** the *x* & <y>";
  const std::string escaped = "\\*\\*Bold:\\*\\* the \\*x\\* & \\<y>";
  struct Case {
    const char* name;
    std::map<std::string, std::string> annotations;
    bool escapes;
    bool protoFlag;  // the flag is made from the schema: its usage is escaped
  };
  const Case cases[] = {
      {"hand-written command", {}, false, false},
      {"generated method", {{kGeneratedFromProto, "true"}}, true, true},
      {"generated method, the CLI's own flag", {{kGeneratedFromProto, "true"}}, true, false},
      {"generated service group", {{kServiceCommand, "true"}}, true, false},
  };
  for (const Case& c : cases) {
    auto parent = command::Command::New();
    parent->use = "tarvix";
    auto cmd = command::Command::New();
    cmd->use = "thing [x]";
    cmd->shortDesc = text;
    cmd->run = [](command::Command&, const command::Args&) {};
    cmd->annotations = c.annotations;
    cmd->annotations[kPositionalArgs] = R"([{"name":"x","usage":"**Bold:** the *x* & <y>"}])";
    std::string value;
    command::FlagPtr flag = cmd->Flags().StringVar(&value, "mode", "", "", text);
    // The flag carries its own mark of origin, apart from the command's. That lets the third case
    // expect an escaped description and an unescaped flag usage on one page.
    if (c.protoFlag) flag->annotations[kGeneratedFromProto] = {"true"};
    // The parent has no annotations, so any escaping in its list of commands can only come from
    // the child.
    parent->AddCommand(cmd);
    const std::string page = markdownOf(*cmd);
    const std::string list = markdownOf(*parent);
    const std::string& want = c.escapes ? escaped : text;
    for (const char* section : {"## NAME", "## POSITIONAL ARGUMENTS", "## OPTIONS"}) {
      // Index 3 is the first letter after "## ", and of the three headings only OPTIONS has an 'O'
      // there. This want hides the outer one, which goes by the command alone and serves the
      // parent's list below.
      const std::string& want = section[3] == 'O' ? (c.protoFlag ? escaped : text) : (c.escapes ? escaped : text);
      const size_t at = page.find(section);
      ASSERT_NE(at, std::string::npos) << c.name << ": " << section;
      // Cuts the section off at its first blank line. The + 1 keeps one line break, which the text
      // searched for below ends with.
      const std::string shown = page.substr(at, page.find("\n\n", at) + 1 - at);
      // The no-break space in front pins the start of the text: on an escaped page a backslash
      // follows it, so the unescaped text cannot match there by accident. The full stop is added
      // by formatting, as the source text has none.
      EXPECT_NE(shown.find("\u00a0" + want + ".  \n"), std::string::npos) << c.name << ":\n" << shown;
    }
    EXPECT_NE(list.find("\u00a0" + want + ".  \n"), std::string::npos) << c.name << ": list\n" << list;
  }
}

TEST_F(HelpRendererTest, WrapsDescriptions) {
  DocData d;
  d.UsedPath = "tarvix x";
  std::string word = "word ";
  // Sixty words of five bytes make 300 bytes, far more than one line at width 40.
  for (int i = 0; i < 60; ++i) d.Short += word;
  SetHelpTextWidth(40);
  auto md = TerminalMarkdownRenderer().Render(d);
  ASSERT_TRUE(md.ok());
  for (const std::string& line : text::Split(*md, "\n")) {
    // Six no-break spaces count as six bytes of indentation for the wrap.
    std::string plain = line;
    // A no-break space takes two bytes in UTF-8, so it is replaced by a single blank before the
    // length is measured. Each pass removes one, which ends the loop.
    for (size_t p; (p = plain.find("\u00a0")) != std::string::npos;) plain.replace(p, 2, " ");
    // The extra 2 is the hard break at the end of the line, which is added after wrapping and does
    // not count towards the width.
    EXPECT_LE(plain.size(), 40u + 2) << line;
  }
  // A very narrow terminal gives a negative width. The layout must still end and keep words whole,
  // with one on each line.
  SetHelpTextWidth(-10);
  md = TerminalMarkdownRenderer().Render(d);
  ASSERT_TRUE(md.ok());
  EXPECT_NE(md->find("\u00a0Word  \n"), std::string::npos) << "every word on its own line";
}

// A command that carries its input structure as a tree shows, in every help
// form, what one carrying the tree's text shows: a one-of group's later
// members, maps, enums and lists among them.
TEST_F(HelpRendererTest, StructureTreeShowsAsItsText) {
  const std::string structures[] = {
      R"({"type":"structure","children":{"a":{"name":"a","type":"string","tags":["[required]"],"comments":["A."]}}})",
      R"({"type":"structure","children":{)"
      R"("disk":{"name":"disk","type":"structure","oneofs":["image"],"children":{"size":{"name":"size","type":"int64"}}},)"
      R"("image":{"name":"image","type":"structure","oneofs":["disk"],"children":{"id":{"name":"id","type":"string"}}},)"
      R"("labels":{"name":"labels","type":"map","tags":["[map]"],"children":{)"
      R"("key":{"name":"key","type":"string"},"value":{"name":"value","type":"enum","enum_values":[)"
      R"({"name":"\"A\"","type":"enum_value","comments":["First <one> & more."]},{"name":"\"B\"","type":"enum_value"}]}}},)"
      R"("ports":{"name":"ports","is_list":true,"type":"structure","comments":["Ports.","Two lines."],)"
      R"("children":{"number":{"name":"number","type":"int32","tags":["[required]"]}}},)"
      R"("when":{"name":"when","type":"timestamp","tags":["[google.protobuf.Timestamp]"]}}})",
  };
  for (const std::string& text : structures) {
    auto entry = UnmarshalEntry(text);
    ASSERT_TRUE(entry.ok()) << text;
    auto tree = std::make_shared<const Entry>(*entry);
    // The text is made from the parsed tree, not taken from the literal above, so both commands
    // start from the same content in the form the annotation would have.
    std::string stored = EntryText(*tree, 2);
    // Two separate command trees, so that setting the structure on one cannot touch the annotation
    // of the other.
    TestTree withText, withTree;
    withText.create->annotations[kInputJSONSchema] = stored;
    SetInputStructure(*withTree.create, tree);
    // Compares pointers: the command has to hand back this very tree, not an equal copy.
    ASSERT_EQ(InputStructureOf(*withTree.create), tree);
    EXPECT_EQ(GenerateHelp(*withTree.create), GenerateHelp(*withText.create)) << text;
    EXPECT_EQ(markdownOf(*withTree.create), markdownOf(*withText.create)) << text;
    for (const char* format : {"json", "yaml"}) {
      auto got = GenerateDoc(*withTree.create, StructuredRenderer(format));
      auto want = GenerateDoc(*withText.create, StructuredRenderer(format));
      ASSERT_TRUE(got.ok() && want.ok()) << format;
      EXPECT_EQ(*got, *want) << format << " " << text;
    }
    // Readers of the text get it made from the tree.
    EXPECT_EQ(BuildDocData(*withTree.create).JSONSchema, stored) << text;
  }
}

// The tree stands for the annotation only while the annotation is its text.
TEST(InputStructureTest, TreeAndAnnotation) {
  // The smallest useful tree: a structure with one string member, "a".
  auto tree = std::make_shared<const Entry>(Entry{"", false, "structure", {}, {}, {}, {{"a", Entry{"a", false, "string"}}}, {}});
  const std::string text = EntryText(*tree, 2);
  struct Case {
    const char* name;
    std::function<void(command::Command&)> after;  // after the tree is set
    bool treeStands;
    std::string annotation;
  };
  const Case cases[] = {
      {"not read yet", [](command::Command&) {}, true, text},
      {"text read", [](command::Command& c) { ResolveAnnotation(c, kInputJSONSchema); }, true, text},
      {"set directly before it is read", [](command::Command& c) { c.annotations[kInputJSONSchema] = "{}"; }, false, "{}"},
      {"the tree set again", [tree](command::Command& c) {
         // Overwriting the text makes the first tree give way; setting the tree again must bring
         // both tree and text back.
         c.annotations[kInputJSONSchema] = "{}";
         SetInputStructure(c, tree);
       }, true, text},
  };
  for (const Case& c : cases) {
    auto cmd = command::Command::New();
    // An annotation from before the tree is set. The first case expects the tree's text, so this
    // value must not survive SetInputStructure.
    cmd->annotations[kInputJSONSchema] = "earlier";
    SetInputStructure(*cmd, tree);
    c.after(*cmd);
    EXPECT_EQ(InputStructureOf(*cmd) != nullptr, c.treeStands) << c.name;
    // Reading is what puts the tree's text into the annotation. The tree is checked before and
    // after it, because a read must neither drop a standing tree nor revive a replaced one.
    ResolveAnnotation(*cmd, kInputJSONSchema);
    EXPECT_EQ(AnnotationOf(*cmd, kInputJSONSchema), c.annotation) << c.name;
    EXPECT_EQ(InputStructureOf(*cmd) != nullptr, c.treeStands) << c.name << ", once read";
  }
}

TEST(HelpTextWidthTest, FromTerminalColumns) {
  struct Case {
    int cols, want;
  };
  // 160 is the border where cols - 20 just reaches the cap of 140. Below it the width follows the
  // terminal, without a lower limit: 10 columns give -10.
  const Case cases[] = {{0, 140}, {200, 140}, {160, 140}, {100, 80}, {10, -10}};
  for (const Case& c : cases) EXPECT_EQ(HelpTextWidthFor(c.cols), c.want) << c.cols;
}

}  // namespace
}  // namespace tarvix::usage
