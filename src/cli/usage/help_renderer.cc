/*
 * Turns a command's DocData into a help page. RenderLines builds the page section by section as
 * Markdown lines with plain leading blanks, and callers then take one of two paths: Render passes
 * the lines through PrepareMarkdownText, while HelpRenderer hands them straight to the terminal
 * renderer. Both paths depend on one process-wide description width, which is measured on first
 * use unless SetHelpTextWidth has stored one before. Sections without data are left out, and those
 * before the input schema end in a blank line, so the next heading can follow directly.
 */
#include "cli/usage/help_renderer.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "base/markdown/terminal.h"
#include "base/term/terminal.h"
#include "base/text/strings.h"
#include "cli/usage/help_text.h"
#include "cli/usage/markdown_text.h"

namespace tarvix::usage {

namespace {

constexpr int kMaxHelpTextWidth = 140;
// A sentinel far below zero, because 0 and negative numbers are real widths: a 10-column terminal
// gives -10.
constexpr int kUnset = INT32_MIN;
std::atomic<int> gHelpTextWidth{kUnset};

std::string ident(int n) { return std::string(static_cast<size_t>(n), ' '); }

// A text laid out in the description column. Plain text (a schema comment)
// is escaped after the layout, so that the layout is that of the text as
// shown; the CLI's own texts are Markdown and go in as they are.
void appendLaidOut(std::string& s, std::string_view text, int width, bool plain) {
  // Escaping adds backslashes that are not shown. Escaped before the layout, they would count
  // towards the width and lines would break too early, so plain text is laid out in a string of
  // its own first.
  if (!plain) {
    AppendGenUsage(s, text, 0, 5, width);
    return;
  }
  std::string laidOut;
  AppendGenUsage(laidOut, text, 0, 5, width);
  AppendEscapedMarkdown(s, laidOut);
}

// Description lines, each laid out in the description column.
void appendDescription(std::string& s, const std::string& text, int width, bool plain) {
  // The line break goes before each piece, so the caller leaves its last line open. An empty piece
  // adds only the break, which keeps a blank line between paragraphs without trailing indentation.
  for (const std::string& piece : text::Split(FormatUsage(text), "\n")) {
    s += '\n';
    if (!piece.empty()) appendLaidOut(s, piece, width, plain);
  }
}

void appendFlagBlock(std::string& out, const std::vector<FlagLineRef>& lines, const PrintOptions& opts) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "\n\n";
    lines[i]->AppendWithIdent(out, opts);
  }
}

// About how long the help's lines come out, so that the text is made in
// one piece instead of growing (and being copied) a few times: each flag
// appears in the synopsis and with its usage and lists.
size_t expectedSize(const DocData& d) {
  // An estimate only: if it is too low, the string grows as usual. A flag with a 5-byte name, 20
  // bytes of usage and no schema, enum values or exclusions counts 3 * 5 + 20 + 96 = 131.
  size_t n = 4096 + 2 * (d.Long.size() + d.Short.size() + d.Example.size() + d.JSONSchema.size());
  for (const auto* list : {&d.LocalProtoFlags, &d.LocalNonProtoFlags, &d.GlobalFlags}) {
    for (const FlagLineRef& line : *list) {
      n += 3 * line->Name.size() + line->Usage.size() + line->JSONSchema.size() + 96;
      for (const std::string& v : line->EnumValues) n += v.size() + 16;
      for (std::string_view m : line->MutuallyExclusive) n += m.size() + 16;
    }
  }
  return n;
}

}  // namespace

int HelpTextWidthFor(int cols) { return cols > 0 ? std::min(kMaxHelpTextWidth, cols - 20) : kMaxHelpTextWidth; }

int HelpTextWidth() {
  // Two threads may both find the width unset and measure it; the later store then wins. A width
  // stored by SetHelpTextWidth skips the measurement.
  int w = gHelpTextWidth.load();
  if (w != kUnset) return w;
  int cols = 0;
  if (term::IsTerminal(STDOUT_FILENO)) {
    auto size = term::GetSize(STDOUT_FILENO);
    // A terminal that reports no columns says nothing about its width.
    if (size.ok() && size->cols > 0) cols = size->cols;
  }
  w = HelpTextWidthFor(cols);
  gHelpTextWidth.store(w);
  return w;
}

void SetHelpTextWidth(int width) { gHelpTextWidth.store(width); }

Result<std::string> MarkdownRenderer::Render(const DocData& d) const {
  auto lines = RenderLines(d);
  if (!lines.ok()) return lines.error();
  return PrepareMarkdownText(*lines);
}

Result<std::string> MarkdownRenderer::RenderLines(const DocData& d) const {
  // Inside the struct the member TextFunctions hides the type of that name, hence the usage::
  // qualifier. The renderer does not own what the member points to, so it has to outlive the call.
  const usage::TextFunctions& tf = TextFunctions ? *TextFunctions : PlainTextFunctions();
  auto H = [&](std::string_view s) { return Apply(tf.Header, s); };
  auto B = [&](std::string_view s) { return Apply(tf.Bold, s); };
  const int width = HelpTextWidth();

  std::string s;
  s.reserve(expectedSize(d));
  s += H("Name");
  s += '\n';
  s += ident(4);
  s += B(d.UsedPath);
  // The long description wins; the short one stands in only when the long one is empty. With
  // neither, the page goes straight on after the command's path.
  if (const std::string& desc = !d.Long.empty() ? d.Long : d.Short; !desc.empty()) {
    appendDescription(s, desc, width, d.SchemaText);
  }
  s += "\n\n";

  if (!d.Deprecated.empty()) s += H("Deprecated") + "\n" + ident(4) + d.Deprecated + "\n\n";

  if (!d.Aliases.empty()) {
    s += H("Alias");
    for (const AliasInfo& a : d.Aliases) {
      s += '\n';
      s += ident(4);
      s += B(a.AliasPath);
      if (!a.OriginalPath.empty()) s += " is an alias of " + B(a.OriginalRoot) + " " + B(a.OriginalPath);
    }
    s += "\n\n";
  }

  if (d.Synopsis) {
    // The synopsis starts from the plain functions and takes over only italics. Both synopsisTF
    // and o live until the flags below are appended, as o keeps a pointer.
    usage::TextFunctions synopsisTF = PlainTextFunctions();
    if (tf.Italic) synopsisTF.Italic = tf.Italic;
    PrintOptions o;
    o.Idents = {ident(6), "", false};
    o.WithTags = true;
    o.TextFunctions = &synopsisTF;
    std::string useLine = d.Synopsis->UseLine;
    // A bare '<' could be read as the start of an HTML tag. The step of 2 passes the new backslash
    // and the '<' itself, otherwise the same '<' would be found forever: in "tarvix get <id>" it
    // moves from 11 to 12 and the search resumes at 13.
    for (size_t pos = 0; (pos = useLine.find('<', pos)) != std::string::npos; pos += 2) useLine.insert(pos, 1, '\\');
    s += H("Synopsis") + "\n" + ident(4) + B(useLine);
    for (const auto* list : {&d.LocalProtoFlags, &d.LocalNonProtoFlags}) {
      for (const FlagLineRef& line : *list) line->AppendWithIdent(s += '\n', o);
    }
    s += "\n\n";
  }

  // A failed result drops the section and does not fail the page.
  if (auto examples = RenderExamples(d, true); examples.ok()) s += H("Examples") + "\n" + *examples + "\n\n";

  if (!d.Commands.empty()) {
    s += H("Commands");
    for (const CommandInfo& c : d.Commands) {
      s += "\n\n";
      if (CommandEntry) s += CommandEntry(c);
      if (!c.DeprecationInfo.empty()) s += " " + c.DeprecationInfo;
      // Escaping goes by the listed command, not by the page's own, since a hand-written parent
      // can list generated children.
      if (!c.Short.empty()) appendDescription(s, c.Short, width, c.SchemaText);
    }
    s += "\n\n";
  }

  if (!d.PositionalArgs.empty()) {
    s += H("Positional Arguments");
    for (const PositionalArgument& a : d.PositionalArgs) {
      s += '\n';
      s += ident(4);
      s += B(a.Name);
      if (!a.Usage.empty()) {
        for (const std::string& line : text::Split(a.Usage, "\n")) {
          s += '\n';
          if (line.empty()) continue;
          if (d.SchemaText) {
            AppendEscapedMarkdown(s += ident(6), line);
          } else {
            (s += ident(6)) += line;
          }
        }
      }
      // This break and the one that opens the next argument make the blank line between two
      // arguments; after the last one, the break below the loop does so.
      s += "\n";
    }
    s += "\n";
  }

  PrintOptions column;
  column.Idents = {ident(4), ident(6), false};
  column.JSONOptions = MarshalOptions{false, false, true, 2, false};
  column.WithType = column.WithTags = column.WithUsage = true;
  column.WithMutuallyExclusive = column.WithStructure = column.NewLineUsage = true;
  column.TextWrap = width;
  column.TextFunctions = &tf;
  column.EscapeUsage = true;
  // One memo serves the local and the global flag blocks. The options hold pointers to it and to
  // tf, so they must not outlive this call.
  WrapMemo wraps;
  column.Wraps = &wraps;

  if (!d.LocalProtoFlags.empty() || !d.LocalNonProtoFlags.empty()) {
    s += H("Options");
    if (!d.LocalProtoFlags.empty()) appendFlagBlock(s += '\n', d.LocalProtoFlags, column);
    if (!d.LocalNonProtoFlags.empty()) {
      // Closes the last proto flag's line; the break added next then leaves one blank line between
      // the two groups.
      if (!d.LocalProtoFlags.empty()) s += "\n";
      appendFlagBlock(s += '\n', d.LocalNonProtoFlags, column);
    }
    s += "\n\n";
  }

  if (!d.ExitCodes.empty()) {
    s += H("Exit Codes");
    for (const ExitCode& c : d.ExitCodes) {
      s += '\n';
      s += ident(4);
      s += B(std::to_string(c.Code));
      s += '\n';
      appendLaidOut(s, c.Description, width, false);
    }
    s += "\n\n" + ident(4) + "The CLI also uses its standard exit codes.\n\n";
  }

  if (!d.GlobalFlags.empty()) {
    s += H("Global Options");
    appendFlagBlock(s += '\n', d.GlobalFlags, column);
    s += "\n\n";
  }

  if (WithInputSchema && (d.InputStructure != nullptr || !d.JSONSchema.empty())) {
    const MarshalOptions sampleOptions{false, false, true, 2, false};
    // The tree is preferred to the schema text when both are set.
    std::string sample = d.InputStructure != nullptr ? sampleOptions.Marshal(*d.InputStructure)
                                                     : PrintJSON(sampleOptions, d.JSONSchema);
    s += H("Input Schema") + "\n" +
         "You can also provide a positional argument as a text in a json or yaml format which will be converted to "
         "the corresponding request structure.\n\n" +
         d.UsedPath + " '\n" + sample + "\n'";
  }
  return s;
}

std::string PrepareMarkdownText(const std::string& markdown) { return markdown::LinesAsMarkdown(markdown); }

namespace {

markdown::TerminalOptions helpTerminalOptions() {
  markdown::TerminalOptions opts;
  // Adds back the 20 columns HelpTextWidthFor took off: 100 columns give 80 and wrap at 100 again,
  // while 200 give 140 and wrap at 160.
  opts.wordWrap = HelpTextWidth() + 20;
  opts.margin = 2;
  opts.codeMargin = 2;
  opts.preserveNewLines = true;
  opts.plainNoBreakSpaces = true;
  opts.hangingIndent = true;
  return opts;
}

}  // namespace

std::string RenderMarkdownInTerminal(const std::string& markdown) {
  auto out = markdown::RenderForTerminal(markdown, helpTerminalOptions());
  return out.ok() ? std::move(*out) : markdown;
}

std::string RenderLinesInTerminal(const std::string& lines) {
  auto out = markdown::RenderLinesForTerminal(lines, helpTerminalOptions());
  return out.ok() ? std::move(*out) : PrepareMarkdownText(lines);
}

MarkdownRenderer TerminalMarkdownRenderer() {
  // Static because the returned renderer keeps only a pointer to it. The last function makes
  // headings, so "Name" becomes "## NAME".
  static const usage::TextFunctions marks{
      TextFunc::Around("**"),
      TextFunc::Around("*"),
      TextFunc::Around("**"),
      [](std::string_view s) { return "## " + text::ToUpper(s); },
  };
  MarkdownRenderer md;
  md.TextFunctions = &marks;
  md.CommandEntry = [](const CommandInfo& c) { return ident(4) + "**" + c.NameAndAliases + "**"; };
  md.WithInputSchema = true;
  return md;
}

Result<std::string> HelpRenderer::Render(const DocData& data) const {
  // The help's lines go to the terminal renderer as they are: it reads them
  // as their Markdown without that text being made.
  auto lines = TerminalMarkdownRenderer().RenderLines(data);
  if (!lines.ok()) return lines.error();
  return RenderLinesInTerminal(*lines);
}

std::string GenerateHelp(command::Command& cmd) {
  auto out = GenerateDoc(cmd, HelpRenderer{});
  return out.ok() ? std::move(*out) : std::string();
}

}  // namespace tarvix::usage
