#include "cli/usage/help_renderer.h"

#include <gtest/gtest.h>

#include "base/text/strings.h"
#include "cli/usage/structured_help.h"
#include "cli/usage/usage_testing.h"

namespace tarvix::usage {
namespace {

using testutil::Golden;
using testutil::TestTree;

class HelpRendererTest : public ::testing::Test {
 protected:
  void SetUp() override { SetHelpTextWidth(140); }
};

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
  EXPECT_NE(get.find("\u00a0\u00a0\u00a0\u00a0tarvix compute instance get <id>  \n```"), std::string::npos)
      << "examples are indented inside their fences";

  std::string version = markdownOf(*t.version);
  EXPECT_LT(version.find("## EXIT CODES"), version.find("## GLOBAL OPTIONS"));
  EXPECT_NE(version.find("The CLI also uses its standard exit codes.  \n\n## GLOBAL OPTIONS"), std::string::npos);

  std::string create = markdownOf(*t.create);
  size_t schema = create.find("## INPUT SCHEMA");
  ASSERT_NE(schema, std::string::npos);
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
    EXPECT_EQ(*md, PrepareMarkdownText(c.want)) << c.name;
  }
}

TEST_F(HelpRendererTest, WrapsDescriptions) {
  DocData d;
  d.UsedPath = "tarvix x";
  std::string word = "word ";
  for (int i = 0; i < 60; ++i) d.Short += word;
  SetHelpTextWidth(40);
  auto md = TerminalMarkdownRenderer().Render(d);
  ASSERT_TRUE(md.ok());
  for (const std::string& line : text::Split(*md, "\n")) {
    // Six no-break spaces count as six bytes of indentation for the wrap.
    std::string plain = line;
    for (size_t p; (p = plain.find("\u00a0")) != std::string::npos;) plain.replace(p, 2, " ");
    EXPECT_LE(plain.size(), 40u + 2) << line;
  }
  SetHelpTextWidth(-10);
  md = TerminalMarkdownRenderer().Render(d);
  ASSERT_TRUE(md.ok());
  EXPECT_NE(md->find("\u00a0Word  \n"), std::string::npos) << "every word on its own line";
}

TEST(HelpTextWidthTest, FromTerminalColumns) {
  struct Case {
    int cols, want;
  };
  const Case cases[] = {{0, 140}, {200, 140}, {160, 140}, {100, 80}, {10, -10}};
  for (const Case& c : cases) EXPECT_EQ(HelpTextWidthFor(c.cols), c.want) << c.cols;
}

TEST(PrepareMarkdownTextTest, Layout) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  };
  const std::string nbsp = "\u00a0", bullet = "\u2022";
  const Case cases[] = {
      {"lines", "## A\n  b * c\n\nd", "## A  \n" + nbsp + nbsp + "b " + bullet + " c  \n\nd  "},
      {"bullet after the indentation", "  * x", nbsp + nbsp + bullet + " x  "},
      {"a bullet's blank starts no other", "a * * b\n  * * x", "a " + bullet + " * b  \n" + nbsp + nbsp + bullet + " * x  "},
      {"bullets apart", "a * b * c", "a " + bullet + " b " + bullet + " c  "},
      {"marks without blanks around", "*a * *b* *", "*a " + bullet + " *b* *  "},
      {"at the end of a line", "x * \n * ", "x " + bullet + "   \n" + nbsp + bullet + "   "},
      {"empty lines stay empty", "\n\n", "\n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrepareMarkdownText(c.in), c.want) << c.name;
}

}  // namespace
}  // namespace tarvix::usage
