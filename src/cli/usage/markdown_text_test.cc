/*
 * Checks the escaping of plain text for Markdown with one table of cases. A case's text is escaped
 * and compared with a literal, and that literal is then rendered for a terminal and compared with
 * what a reader should see. The second step renders the literal and not the function's result, so
 * the table's own escapes are checked against the renderer even when the first comparison fails.
 */
#include "cli/usage/markdown_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/markdown/terminal.h"

namespace tarvix::usage {
namespace {

// Escaped text rendered as help renders it shows every character as
// written; what marks nothing is left alone, bullets among it.
TEST(EscapeMarkdownTest, RendersAsWritten) {
  struct Case {
    const char* name;
    std::string text;
    std::string escaped;
    // Left empty it means shown as text, so a case cannot use it to say that its text vanishes.
    std::string shown = "";  // when it differs from text: code shows without its backticks
  };
  const std::vector<Case> cases = {
      {"regular expression", "regex(resource.metadata.name, '^.*test.*$')",
       "regex(resource.metadata.name, '^.\\*test.\\*$')"},
      {"strong", "**not bold**", "\\*\\*not bold\\*\\*"},
      {"underscores at word edges", "_x_ and __init__", "\\_x\\_ and \\_\\_init\\_\\_"},
      {"underscores inside words", "parent_id and snake_case_name", "parent_id and snake_case_name"},
      {"code is kept, its content as written", "use `ls *.env` or `` a`b ``", "use `ls *.env` or `` a`b ``",
       "use ls *.env or a`b"},
      {"backticks that open no code", "it's a ` mark", "it's a \\` mark"},
      {"a run that closes nothing", "``x` y", "\\`\\`x\\` y"},
      {"link", "[a](b) ![c](d)", "\\[a](b) !\\[c](d)"},
      {"autolink and tag", "<https://x.example> <b>", "\\<https://x.example> \\<b>"},
      {"entities", "&amp; &#42; a & b", "\\&amp; \\&#42; a & b"},
      {"backslashes", "C:\\dir a\\.b end\\", "C:\\dir a\\\\.b end\\\\", "C:\\dir a\\.b end\\"},
      {"marks the text escapes itself", "\\<id\\> \\*x\\* \\\\", "\\<id\\> \\*x\\* \\\\", "<id> *x* \\"},
      {"strikethrough", "~~gone~~ ~x", "\\~\\~gone\\~\\~ ~x"},
      {"stars between blanks stay bullets", "a * b\n * item", "a * b\n * item"},
      {"star at a line's edge", "x*\n*y", "x\\*\n\\*y"},
      {"nothing to escape", "Plain text, 100% (ok). #1 -> yes!", "Plain text, 100% (ok). #1 -> yes!"},
      {"multi-byte neighbours", "\u00e9_\u00e9 *\u00e9*", "\u00e9_\u00e9 \\*\u00e9\\*"},
  };
  markdown::TerminalOptions opts;
  opts.styled = false;
  // Wider than the lines of the cases, so that wrapping adds no line break which the expected text
  // lacks.
  opts.wordWrap = 200;
  opts.plainNoBreakSpaces = true;
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeMarkdown(c.text), c.escaped) << c.name;
    auto shown = markdown::RenderLinesForTerminal(c.escaped, opts);
    // The result is read below, so a failed rendering has to end the test here.
    ASSERT_TRUE(shown.ok()) << c.name;
    // Each line shown after the margin of two, the bullets as help shows them.
    const std::string& text = c.shown.empty() ? c.text : c.shown;
    std::string expected = "\n";
    size_t start = 0;
    // The bound includes the end of the text, so an empty text or one ending in a line break still
    // gives a last, empty line.
    while (start <= text.size()) {
      size_t nl = text.find('\n', start);
      std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      // The replacement holds no star, so the search comes to an end.
      for (size_t p; (p = line.find(" * ")) != std::string::npos;) line.replace(p, 3, " \u2022 ");
      while (!line.empty() && line.back() == ' ') line.pop_back();
      expected += "  " + line + "\n";
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    EXPECT_EQ(*shown, expected) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::usage
