// Markdown rendered for a terminal: text wrapped to a width, strong text in
// bold and emphasis in italics (ANSI SGR sequences), headings in bold,
// lists with bullets, code kept as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::markdown {

struct TerminalOptions {
  // Lines are wrapped between words so that none is wider than this many
  // terminal cells, margins included; a word wider than that stands alone.
  int wordWrap = 80;
  // Blanks before every line of the document.
  int margin = 2;
  // Blanks before every line of a code block, on top of the margin.
  int codeMargin = 2;
  // A line break in the source breaks the line in the output as well,
  // instead of joining the lines of a paragraph.
  bool preserveNewLines = true;
  // Inline code: written between these marks (none by default) and in bold
  // when boldInlineCode is set.
  std::string inlineCodeMark;
  bool boldInlineCode = false;
  // False writes no escape sequences at all: the text and its layout only.
  bool styled = true;
  // No-break spaces are laid out as such (no line is broken at one) and then
  // written as plain spaces: the look is the same, and a line copied from
  // the terminal reads as typed (a shell takes U+00A0 as part of a word).
  bool plainNoBreakSpaces = false;
  // A line that starts with no-break spaces (text laid out in a column)
  // continues, when it is wrapped, in the column of its text rather than at
  // the margin, as long as that leaves room for a few words.
  bool hangingIndent = false;
};

// Raw HTML in the source is shown as text. An error only when the parser
// gives up.
Result<std::string> RenderForTerminal(std::string_view source, const TerminalOptions& options);

// The same for the simple documents that need no general Markdown parser
// (plain paragraphs, strong and emphasised words, level-2 headings, fenced
// code); nothing for any other document. RenderForTerminal takes this path
// first.
std::optional<std::string> RenderSimpleForTerminal(std::string_view source, const TerminalOptions& options);
// The same through the general parser only.
Result<std::string> RenderForTerminalByParser(std::string_view source, const TerminalOptions& options);

// Lines laid out as they are to be shown, as Markdown: the blanks that start
// a line become no-break spaces and every non-empty line ends in a hard
// line break, so that the layout survives; " * " becomes " • " (the matches
// taken from the left; a "* " right after the leading blanks too). A fenced
// code block (its fence at the start of a line) stays as written, fences
// included: code is copied into a shell.
std::string LinesAsMarkdown(std::string_view lines);
// RenderForTerminal(LinesAsMarkdown(lines), options), without making that
// text when the lines take the simple path.
Result<std::string> RenderLinesForTerminal(std::string_view lines, const TerminalOptions& options);

}  // namespace tarvix::markdown
