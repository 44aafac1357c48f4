#include "base/markdown/terminal.h"

#include <gtest/gtest.h>

#include <random>
#include <span>

namespace tarvix::markdown {
namespace {

const std::string B = "\x1b[1m";
const std::string I = "\x1b[3m";
const std::string R = "\x1b[0m";

TEST(RenderForTerminalTest, Blocks) {
  struct Case {
    const char* name;
    std::string source;
    int width;
    std::string want;
  };
  const Case cases[] = {
      {"inline code as it stands by default", "run `ls -l`\n", 80, "\n  run ls -l\n"},
      {"level-2 heading has no prefix", "## NAME\n", 80, "\n  " + B + "NAME" + R + "\n"},
      {"other headings keep their marks", "### Sub\n", 80, "\n  " + B + "### Sub" + R + "\n"},
      {"strong and emphasis", "a **b** *c*\n", 80, "\n  a " + B + "b" + R + " " + I + "c" + R + "\n"},
      {"paragraph wraps between words", "one two three four five\n", 14, "\n  one two\n  three four\n  five\n"},
      {"a long word stands alone", "a verylongword b\n", 8, "\n  a\n  verylongword\n  b\n"},
      {"tiny width puts every word on its own line", "x y z\n", 1, "\n  x\n  y\n  z\n"},
      {"source line breaks are kept", "first\nsecond  \nthird\n", 80, "\n  first\n  second\n  third\n"},
      {"blocks are separated by a blank line", "## A\n\npara\n", 80, "\n  " + B + "A" + R + "\n\n  para\n"},
      {"code block keeps its lines", "```\nx  =  1\n  y\n```\n", 5, "\n    x  =  1\n      y\n"},
      {"no-break spaces keep their place", "\u00a0\u00a0**name**  \n\u00a0\u00a0\u00a0text\n", 80,
       "\n  \u00a0\u00a0" + B + "name" + R + "\n  \u00a0\u00a0\u00a0text\n"},
      {"bold word wraps as one with its indentation", "\u00a0\u00a0**abc** def\n", 8,
       "\n  \u00a0\u00a0" + B + "abc" + R + "\n  def\n"},
      {"tight list", "- one\n- two\n", 80, "\n  • one\n  • two\n"},
      {"ordered list with wrapped item", "1. alpha beta\n2. gamma\n", 12,
       "\n  1. alpha\n     beta\n  2. gamma\n"},
      {"html shows as text", "a <value> b\n", 80, "\n  a <value> b\n"},
      {"escaped angle bracket", "get \\<id>\n", 80, "\n  get <id>\n"},
      {"entities are decoded", "a &amp; b &#8226;\n", 80, "\n  a & b \u2022\n"},
      {"block quote", "> quoted\n", 80, "\n  │ quoted\n"},
  };
  for (const Case& c : cases) {
    TerminalOptions opts;
    opts.wordWrap = c.width;
    auto out = RenderForTerminal(c.source, opts);
    ASSERT_TRUE(out.ok()) << c.name;
    EXPECT_EQ(*out, c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::markdown

namespace tarvix::markdown {
namespace {

TEST(RenderForTerminalTest, InlineCodeMarksAndPlainOutput) {
  TerminalOptions opts;
  opts.inlineCodeMark = "`";
  opts.boldInlineCode = true;
  auto out = RenderForTerminal("## Title\n\n- run: \t`ls -l`\n", opts);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out, "\n  " + B + "Title" + R + "\n\n  • run: \t" + B + "`ls -l`" + R + "\n");
  opts.styled = false;
  out = RenderForTerminal("## Title\n\n- run: \t`ls -l`\n", opts);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out, "\n  Title\n\n  • run: \t`ls -l`\n");
}

// Plain spaces where the layout had no-break spaces: the same layout (no
// line broken at one), on both paths, in paragraphs and code, and for a line
// of nothing but indentation.
TEST(RenderForTerminalTest, PlainNoBreakSpaces) {
  struct Case {
    const char* name;
    std::string lines;  // help lines, as RenderLinesForTerminal takes them
    int width;
    std::string want;
  };
  const Case cases[] = {
      {"indentation", "  **name**\n   text\n", 80, "\n    " + B + "name" + R + "\n     text\n"},
      {"not a break point", "  **abc** def\n", 8, "\n    " + B + "abc" + R + "\n  def\n"},
      {"code lines", "```\n    tarvix compute disk create \\\n      --name d\n```\n", 80,
       "\n        tarvix compute disk create \\\n          --name d\n"},
      {"an empty code line", "```\n  a\n\n  b\n```\n", 80, "\n      a\n\n      b\n"},
      {"code keeps its stars and is never wrapped", "```\n  ls * | wc -l \\\n    > n\n```\n", 8,
       "\n      ls * | wc -l \\\n        > n\n"},
      {"a line of blanks only", "a\n   \nb\n", 80, "\n  a\n     \n  b\n"},
      {"bullets", "   * one\n", 80, "\n     \u2022 one\n"},
      {"parser path (a link)", "  see [x](y)\n", 80, "\n    see x\x1b[4m y" + R + "\n"},
      {"no-break spaces inside a line", "     a\u00a0b\u00a0\u00a0c\n", 80, "\n       a b  c\n"},
      {"other characters of their first byte", "  \u00a9\u00a0\u00a9\u00a0\n", 80, "\n    \u00a9 \u00a9 \n"},
  };
  for (const Case& c : cases) {
    TerminalOptions opts;
    opts.wordWrap = c.width;
    auto kept = RenderLinesForTerminal(c.lines, opts);
    opts.plainNoBreakSpaces = true;
    auto plain = RenderLinesForTerminal(c.lines, opts);
    auto viaMarkdown = RenderForTerminal(LinesAsMarkdown(c.lines), opts);
    ASSERT_TRUE(kept.ok() && plain.ok() && viaMarkdown.ok()) << c.name;
    std::string spaced = *kept;
    for (size_t p; (p = spaced.find("\u00a0")) != std::string::npos;) spaced.replace(p, 2, " ");
    EXPECT_EQ(*plain, spaced) << c.name;
    EXPECT_EQ(*plain, c.want) << c.name;
    EXPECT_EQ(*viaMarkdown, c.want) << c.name;
  }
}

// A wrapped line laid out in a column continues in that column, on both
// paths, plain or styled; without the option, or where the column leaves too
// little room, it continues at the margin.
TEST(RenderForTerminalTest, HangingIndent) {
  struct Case {
    const char* name;
    std::string lines;
    int width;
    bool hanging;
    std::string want;
  };
  const std::string words = "one two three four five six seven";
  const Case cases[] = {
      {"under its text", "      " + words + "\n", 31, true, "\n        one two three four five\n        six seven\n"},
      {"every continuation", "    " + words + " eight nine ten eleven\n", 30, true,
       "\n      one two three four five\n      six seven eight nine ten\n      eleven\n"},
      {"a styled first word", "    **one** two three four five six\n", 30, true,
       "\n      " + B + "one" + R + " two three four five\n      six\n"},
      {"parser path (a link)", "    [x](y) " + words + "\n", 30, true,
       "\n      x\x1b[4m y" + R + " one two three four\n      five six seven\n"},
      {"no indentation", words + "\n", 20, true, "\n  one two three four\n  five six seven\n"},
      {"too little room left", "      " + words + "\n", 26, true, "\n        one two three four\n  five six seven\n"},
      {"without the option", "      " + words + "\n", 31, false, "\n        one two three four five\n  six seven\n"},
  };
  for (const Case& c : cases) {
    TerminalOptions opts;
    opts.wordWrap = c.width;
    opts.plainNoBreakSpaces = true;
    opts.hangingIndent = c.hanging;
    auto direct = RenderLinesForTerminal(c.lines, opts);
    auto viaMarkdown = RenderForTerminalByParser(LinesAsMarkdown(c.lines), opts);
    ASSERT_TRUE(direct.ok() && viaMarkdown.ok()) << c.name;
    EXPECT_EQ(*direct, c.want) << c.name;
    EXPECT_EQ(*viaMarkdown, c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::markdown

namespace tarvix::markdown {
namespace {

// The simple path must render every document it takes exactly as the
// parser does: random documents over the characters that matter to both,
// weighted so that many stay simple.
TEST(RenderForTerminalTest, SimplePathMatchesParser) {
  struct Token {
    const char* text;
    int weight;
  };
  // Most documents are drawn from the characters of help text; every
  // seventh may hold anything below.
  const Token tokens[] = {
      {"word", 40}, {"x1", 10},   {" ", 40},     {"  ", 4},      {"\u00a0", 14}, {"**", 4},     {"*", 6},     {"***", 1},   {"\"*\"", 1}, {"*.x", 2},   {"x**y", 1},   {"a*", 2},
      {"****", 1},   {"******", 1}, {"*******", 1}, {"\\*", 2},  {"\\<x>", 1}, {"\\_", 1},  {"C:\\dir", 1},
      {"\\`", 1},  {"\\\\", 1},    {"**w x**", 10}, {"*y z*", 8}, {"**-a* b*,**", 2},
      {"a_b", 3},   {"-", 3},     {".", 3},      {",", 3},       {"(", 2},       {")", 2},      {"[", 2},
      {"]", 2},     {"!", 1},     {"& ", 1},     {"{", 2},       {"}", 2},       {"\"", 2},     {":", 2},
      {"\n", 14},   {"  \n", 16},  {"\n\n", 8},    {"\n## A B\n", 2}, {"\n```\n", 2}, {"\u00e9", 1}, {"'", 1}, {"<a_b>", 2}, {"<c.d>", 1}, {"<", 1}, {">", 1},
      {"`a*b`", 3},  {"`<x:y>`", 1}, {"`", 1},      {"` a`", 1},
      // Inline code running over lines, and stars that could open as well
      // as close.
      {"`a *b", 3},  {"c_d`", 3},   {"x`", 1},     {"x*y", 2},     {"\"**\"", 1},
  };
  const Token hostile[] = {
      {"_", 1},  {"__", 1},  {"](", 1},   {"&amp;", 1}, {"#", 1}, {"## ", 1}, {"```", 1}, {"1.", 1}, {"2)", 1},
      {"<", 1},  {"\\", 1}, {"`", 1},    {"\u2022", 1}, {"=", 1}, {"+", 1},   {">", 1},   {"~~~", 1}, {"\t", 1},
      {"<a:b>", 1}, {"<x@y.z>", 1}, {"\n- ", 1}, {"``", 1}, {"\n> ", 1}, {"\n    ", 1},
  };
  int total = 0;
  for (const Token& t : tokens) total += t.weight;
  int hostileTotal = 0;
  for (const Token& t : hostile) hostileTotal += t.weight;
  std::mt19937 random(20261218);
  int simple = 0;
  const int documents = 20000;
  for (int n = 0; n < documents; ++n) {
    std::string source;
    const int count = 1 + static_cast<int>(random() % 40);
    for (int k = 0; k < count; ++k) {
      const bool any = n % 7 == 0 && random() % 4 == 0;
      int pick = static_cast<int>(random() % static_cast<unsigned>(any ? hostileTotal : total));
      for (const Token& t : any ? std::span<const Token>(hostile) : std::span<const Token>(tokens)) {
        if ((pick -= t.weight) < 0) {
          // Help text starts its lines with a letter or a no-break space.
          if (!any && (source.empty() || source.back() == '\n') && t.text[0] != 'w' && t.text[0] != '\n') {
            source += "\u00a0";
          }
          source += t.text;
          break;
        }
      }
    }
    TerminalOptions opts;
    opts.wordWrap = n % 3 == 0 ? 8 : n % 3 == 1 ? 20 : 80;
    opts.preserveNewLines = n % 5 != 0;
    auto fast = RenderSimpleForTerminal(source, opts);
    if (!fast) continue;
    ++simple;
    auto parsed = RenderForTerminalByParser(source, opts);
    ASSERT_TRUE(parsed.ok()) << source;
    ASSERT_EQ(*fast, *parsed) << "source:\n" << source;
  }
  // The comparison means something only if the simple path takes a fair
  // share of the documents.
  EXPECT_GT(simple, documents / 5);
}

}  // namespace
}  // namespace tarvix::markdown

namespace tarvix::markdown {
namespace {

TEST(LinesAsMarkdownTest, Layout) {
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
      {"blank-only line keeps its blanks as no-break spaces", "a\n   \nb", "a  \n" + nbsp + nbsp + nbsp + "  \nb  "},
      {"a star right after the indentation needs a blank after it", "  *x\n  * ", nbsp + nbsp + "*x  \n" + nbsp + nbsp + bullet + "   "},
      {"stars in code and after escapes count alike", "`a * b` \\* c", "`a " + bullet + " b` \\* c  "},
      // Fenced code is pasted into a shell: its lines stay as written.
      {"fenced code as written", "a\n```\n    x * y \\\n      --z\n```\n b",
       "a  \n```\n    x * y \\\n      --z\n```\n" + nbsp + "b  "},
      {"a fence with a language, closed by a longer indented one", "````sh\n  a\n```\n   `````  \nb",
       "````sh\n  a\n```\n   `````  \nb  "},
      {"a fence never closed runs to the end", "```\n  a  \n\n b", "```\n  a  \n\n b"},
      {"an indented fence or one with backticks after it is text", "  ```\n```a`\n  x",
       nbsp + nbsp + "```  \n```a`  \n" + nbsp + nbsp + "x  "},
      {"a fence indented four blanks inside code closes nothing", "```\n    ```\n  a\n```\nb",
       "```\n    ```\n  a\n```\nb  "},
  };
  for (const Case& c : cases) EXPECT_EQ(LinesAsMarkdown(c.in), c.want) << c.name;
}

// Help lines rendered directly must come out as their Markdown form does:
// random lines over leading blanks, bullets, marks, code and fences.
TEST(RenderLinesForTerminalTest, MatchesTheirMarkdown) {
  // Mostly what help lines hold; now and then something that sends the
  // document to the parser.
  const char* const tokens[] = {
      "word", "x1",  "word", "x1",    " ",      "  ",    "    ",   " * ",    "* ",      "*",      "**",
      "***",  "**w x**", "*y z*", "`a * b`", "`",   "`a *",  "b`",     "\\*",   "\\`",     "a_b",    "\n",
      "\n",   "\n",  "\n  ", "\n   * ", "\n    ", "\n\n",  "\n```\n", "\n## A B\n", "\u00a0", "\u2022", ",",
      "  \n", "\n * x", "*a*", "x * * y", "\"*\"", ":", ".",
  };
  const char* const rare[] = {"_", "<a:b>", "&x", "](", "#", "1.", "-", "\t", "` a`", "\n```sh\n", "\n````\n", "\n  ```"};
  std::mt19937 random(20261219);
  int simple = 0;
  const int documents = 20000;
  for (int n = 0; n < documents; ++n) {
    std::string source;
    const int count = 1 + static_cast<int>(random() % 30);
    for (int k = 0; k < count; ++k) {
      source += random() % 40 == 0 ? rare[random() % std::size(rare)] : tokens[random() % std::size(tokens)];
    }
    TerminalOptions opts;
    opts.wordWrap = n % 3 == 0 ? 8 : n % 3 == 1 ? 20 : 80;
    opts.preserveNewLines = n % 5 != 0;
    opts.hangingIndent = n % 2 == 0;
    auto direct = RenderLinesForTerminal(source, opts);
    auto viaMarkdown = RenderForTerminal(LinesAsMarkdown(source), opts);
    ASSERT_EQ(direct.ok(), viaMarkdown.ok()) << "source:\n" << source;
    if (direct.ok()) ASSERT_EQ(*direct, *viaMarkdown) << "source:\n" << source;
    if (RenderSimpleForTerminal(LinesAsMarkdown(source), opts)) ++simple;
  }
  // Both sides must take the simple path often enough for the comparison
  // to test the direct reading.
  EXPECT_GT(simple, documents / 20);
}

// Long help repeats whole lines (a group's exclusions under each of its
// flags), and a repeated passage is written as it was the first time:
// documents long enough for that, drawn from a few passages with emphasis
// and code that run on from line to line, must still come out as their
// Markdown form does.
TEST(RenderLinesForTerminalTest, RepeatedLinesMatchTheirMarkdown) {
  const char* const passages[] = {
      "       Mutually exclusive with: *--alpha-spec-... flags\n       group*, *--beta-spec-... flags group*,\n",
      "       *--gamma-spec-... flags group*\n",
      "       *--gamma-spec-... flags group*, *--delta\n       spec*\n",
      "    **--resource-spec-name** (string)\n",
      "       A value must be one of: \n        * first_value_of_the_enum\n",
      "       words with `code that runs\n       on to this line` and after it\n",
      "       a plain description long enough to wrap at a narrow width\n",
      "       *emphasis that a later line may close\n",
      "       x * y and 2 * 3 stay as they are\n",
      "short\n",
      "\n",
      "## HEADING\n",
  };
  std::mt19937 random(20261218);
  int simple = 0;
  const int documents = 60;
  for (int n = 0; n < documents; ++n) {
    std::string source;
    while (source.size() < 40 * 1024) {
      // Mostly the first passages, so that they come again in order.
      source += passages[random() % 3 == 0 ? random() % std::size(passages) : random() % 4];
    }
    TerminalOptions opts;
    opts.wordWrap = n % 3 == 0 ? 24 : n % 3 == 1 ? 50 : 120;
    auto direct = RenderLinesForTerminal(source, opts);
    auto viaMarkdown = RenderForTerminalByParser(LinesAsMarkdown(source), opts);
    ASSERT_EQ(direct.ok(), viaMarkdown.ok()) << "document " << n;
    if (direct.ok()) ASSERT_EQ(*direct, *viaMarkdown) << "document " << n;
    if (RenderSimpleForTerminal(LinesAsMarkdown(source), opts)) ++simple;
  }
  EXPECT_GT(simple, documents / 2);
}

}  // namespace
}  // namespace tarvix::markdown
