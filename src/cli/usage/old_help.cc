/*
 * Keeps help templates in a map from a command's address to its text, and prints a command's help
 * by running the template that applies to it. The lookup starts at the command and climbs through
 * its parents, so a template set on a group serves the commands below it. The text found is parsed
 * and run with the command as data, and reaches the command's output only once the run has
 * succeeded. Texts are held by shared pointers, so a lookup hands one on without copying it.
 */
#include "cli/usage/old_help.h"

#include <map>
#include <memory>

#include "base/template/template.h"
#include "cli/usage/template_funcs.h"

namespace tarvix::usage {

using command::Command;

namespace {

// Help templates set on commands. Commands outlive the help of a run; the
// weak reference only guards against a command of an earlier tree (tests)
// whose address was reused.
struct TemplateEntry {
  std::weak_ptr<Command> owner;
  // False when no shared pointer held the command as its template was set; such an entry is
  // matched by address alone.
  bool owned = false;
  // Shared with the template parsed from it: a generated command's holds
  // its whole flag listing.
  std::shared_ptr<const std::string> text;
};

std::map<const Command*, TemplateEntry>& templates() {
  static std::map<const Command*, TemplateEntry> m;
  return m;
}

// An owned entry whose command is gone, or is not the one now at that address, is dropped here on
// lookup. The pointer returned leads into the map and is good only until the entry is erased.
const std::shared_ptr<const std::string>* ownTemplate(const Command* cmd) {
  auto& m = templates();
  auto it = m.find(cmd);
  if (it == m.end()) return nullptr;
  if (it->second.owned && it->second.owner.lock().get() != cmd) {
    m.erase(it);
    return nullptr;
  }
  return &it->second.text;
}

}  // namespace

const std::string& ClassicHelpTemplate() {
  static const std::string text =
      R"({{if ne .Long ""}}{{print .Long "\n\n"}}{{else if ne .Short ""}}{{print .Short "\n\n"}}{{end}}Usage:{{if gt (len (. | aliasesUsed)) 0}}
  {{. | usedPath}} - is alias for:{{end}}{{if .Runnable}}
  {{.UseLine}}{{end}}{{if .HasAvailableSubCommands}}
  {{.CommandPath}} [command]{{end}}{{if gt (len (. | aliasesUsed)) 0}}

Alias chain:{{range $alias := (. | aliasesUsed)}}
  {{$alias.CommandPath}} - {{$alias.Short}}{{end}}{{end}}{{if gt (len .Aliases) 0}}

Local Aliases:
  {{.NameAndAliases}}{{end}}{{if .HasExample}}

Examples:
{{.Example}}{{end}}{{if .HasAvailableSubCommands}}

Available Commands:{{range .Commands}}{{if (or .IsAvailableCommand (eq .Name "help"))}}
  {{rpad .NameAndAliases (. | nameAndAliasesPadding)}} {{(index .Annotations "deprecation_details") | deprecatedInfoForSubcommand}}{{printMultilineWithPadding .Short (sum (. | nameAndAliasesPadding) 3) (index .Annotations "deprecation_details")}}{{end}}{{end}}{{end}}
{{if .HasAvailableLocalFlags}}
Flags:
{{.LocalFlags | excludeProtoFlags | printFlags}}{{end}}{{with (. | exitCodesText)}}
Exit Codes:
{{.}}
{{end}}{{if .HasAvailableInheritedFlags}}
Global Flags:
{{.InheritedFlags | printFlags}}{{end}}
)";
  return text;
}

void SetHelpTemplate(Command& cmd, std::string text) {
  auto& m = templates();
  if (text.empty()) {
    m.erase(&cmd);
    return;
  }
  TemplateEntry entry;
  entry.owner = cmd.weak_from_this();
  // Recorded now, because later an owner that has expired could not be told from one that was
  // never there.
  entry.owned = !entry.owner.expired();
  entry.text = std::make_shared<const std::string>(std::move(text));
  m[&cmd] = std::move(entry);
}

namespace {
// The template that applies to cmd, or null.
std::shared_ptr<const std::string> templateOf(Command& cmd) {
  for (Command* c = &cmd; c != nullptr; c = c->Parent()) {
    if (const auto* t = ownTemplate(c)) return *t;
  }
  return nullptr;
}

// The name "top" shows up in error messages, as in "template: top:1: ...".
Result<std::string> execute(Command& cmd, std::shared_ptr<const std::string> text) {
  auto t = tmpl::Template::Parse("top", std::move(text), HelpTemplateFuncs());
  if (!t.ok()) return t.error();
  return t->Execute(CommandValue(cmd));
}
}  // namespace

std::string HelpTemplateOf(Command& cmd) {
  std::shared_ptr<const std::string> t = templateOf(cmd);
  return t ? *t : std::string();
}

Result<std::string> ExecuteHelpTemplate(Command& cmd, const std::string& text) {
  return execute(cmd, std::make_shared<const std::string>(text));
}

// With neither a template nor a fallback nothing is printed. A template that fails leaves standard
// output untouched, as its text is complete before it is written.
void RunTemplateHelp(Command& cmd, const command::Args& args, const command::HelpFunc& fallback) {
  std::shared_ptr<const std::string> text = templateOf(cmd);
  if (text == nullptr) {
    if (fallback) fallback(cmd, args);
    return;
  }
  auto out = execute(cmd, std::move(text));
  if (!out.ok()) {
    cmd.PrintErrln(out.error().Message());
    return;
  }
  // The program's output writer keeps a failed write and fails the run.
  (void)cmd.OutOrStdout()->Write(*out);
}

}  // namespace tarvix::usage
