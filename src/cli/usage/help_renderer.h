// The help of a command as Markdown, and that Markdown rendered for the
// terminal: the form `--help` shows by default.
#pragma once

#include <functional>
#include <string>

#include "cli/command/command.h"
#include "cli/usage/docgen.h"
#include "cli/usage/text_functions.h"

namespace tarvix::usage {

// The sections of a command page in their fixed order. How bold, italic,
// flag-name and heading text and the head of a command entry look is the
// caller's: the terminal help and the documentation generator differ there.
struct MarkdownRenderer : DocRenderer {
  std::function<std::string(const CommandInfo&)> CommandEntry;
  const usage::TextFunctions* TextFunctions = nullptr;  // none: plain
  bool WithInputSchema = false;

  Result<std::string> Render(const DocData& data) const override;
  // The same before PrepareMarkdownText: the lines as they are to be shown.
  Result<std::string> RenderLines(const DocData& data) const;
  bool ReadsInputStructure() const override { return true; }
};

// The Markdown of the terminal help: "**" and "*" marks, "## " headings in
// upper case, the Input Schema section.
MarkdownRenderer TerminalMarkdownRenderer();

// The terminal help: that Markdown rendered for the terminal.
struct HelpRenderer : DocRenderer {
  Result<std::string> Render(const DocData& data) const override;
  // The same before PrepareMarkdownText: the lines as they are to be shown.
  Result<std::string> RenderLines(const DocData& data) const;
  bool ReadsInputStructure() const override { return true; }
};

// The terminal help of cmd; "" only if rendering failed.
std::string GenerateHelp(command::Command& cmd);

// The wrap width of descriptions: 140, or the terminal's columns minus 20
// when standard output is a terminal narrower than 160 columns (so it can be
// small or negative). Measured once per process.
int HelpTextWidth();
// The width for a terminal of cols columns (0: not a terminal, or its size
// is unknown).
int HelpTextWidthFor(int cols);
// Fixes the width for the rest of the process (tests).
void SetHelpTextWidth(int width);

// Blanks at the start of lines become no-break spaces and every non-empty
// line ends in a hard line break, so that the layout survives Markdown;
// " * " becomes " • ". Fenced code blocks stay as written, so that an
// example pasted from a page runs.
std::string PrepareMarkdownText(const std::string& markdown);

// The Markdown rendered for the terminal, wrapped at HelpTextWidth() + 20;
// the Markdown itself when rendering fails.
std::string RenderMarkdownInTerminal(const std::string& markdown);
// RenderMarkdownInTerminal(PrepareMarkdownText(lines)), without making that
// text unless the general parser needs it.
std::string RenderLinesInTerminal(const std::string& lines);

}  // namespace tarvix::usage
