#include <functional>
#include <string_view>

#include "cli/generated/engine/builder.h"

namespace tarvix::engine {

namespace {

// The parts of the help template that every generated command shares.
constexpr const char* kHelpHead =
    R"tpl({{if ne .Long ""}}{{print .Long "\n\n"}}{{else if ne .Short ""}}{{print .Short "\n\n"}}{{end}}Usage:{{if gt (len (. | aliasesUsed)) 0}})tpl""\n"
    R"tpl(  {{. | usedPath}} - is alias for:{{end}}{{if .Runnable}})tpl""\n"
    R"tpl(  {{.UseLine}}{{end}}{{if .HasAvailableSubCommands}})tpl""\n"
    R"tpl(  {{.CommandPath}} [command]{{end}}{{if gt (len (. | aliasesUsed)) 0}})tpl""\n"
    R"tpl()tpl""\n"
    R"tpl(Alias chain:{{range $alias := (. | aliasesUsed)}})tpl""\n"
    R"tpl(  {{ $alias.CommandPath }} - {{ $alias.Short }}{{end}}{{end}}{{if gt (len .Aliases) 0}})tpl""\n"
    R"tpl()tpl""\n"
    R"tpl(Local Aliases:)tpl""\n"
    R"tpl(  {{.NameAndAliases}}{{end}}{{if .HasExample}})tpl""\n"
    R"tpl()tpl""\n"
    R"tpl(Examples:)tpl""\n"
    R"tpl({{.Example}}{{end}}{{if .HasAvailableSubCommands}}{{$cmds := .Commands}}{{if eq (len .Groups) 0}})tpl""\n"
    R"tpl()tpl""\n"
    R"tpl(Available Commands:{{range $cmds}}{{if (or .IsAvailableCommand (eq .Name "help"))}})tpl""\n"
    R"tpl(  {{rpad .NameAndAliases (. | nameAndAliasesPadding) }} {{ (index .Annotations "deprecation_details") | deprecatedInfoForSubcommand }}{{ printMultilineWithPadding .Short ( sum (. | nameAndAliasesPadding) 3 ) (index .Annotations "deprecation_details") }}{{end}}{{end}}{{else}}{{range $group := .Groups}})tpl""\n"
    R"tpl()tpl""\n"
    R"tpl({{.Title}}{{range $cmds}}{{if (and (eq .GroupID $group.ID) (or .IsAvailableCommand (eq .Name "help")))}})tpl""\n"
    R"tpl(  {{rpad .NameAndAliases (. | nameAndAliasesPadding) }} {{.Short}}{{end}}{{end}}{{end}}{{if not .AllChildCommandsHaveGroup}})tpl""\n"
    R"tpl()tpl""\n"
    R"tpl(Additional Commands:{{range $cmds}}{{if (and (eq .GroupID "") (or .IsAvailableCommand (eq .Name "help")))}})tpl""\n"
    R"tpl(  {{rpad .NameAndAliases (. | nameAndAliasesPadding) }} {{.Short}}{{end}}{{end}}{{end}}{{end}}{{end}})tpl""\n"
    R"tpl({{if .HasAvailableLocalFlags}})tpl""\n"
    R"tpl(Flags:)tpl""\n"
    R"tpl({{.LocalFlags | excludeProtoFlags | printFlags}}{{end}})tpl";

constexpr const char* kHelpTail =
    R"tpl({{with (. | exitCodesText)}})tpl""\n"
    R"tpl(Exit Codes:)tpl""\n"
    R"tpl({{.}})tpl""\n"
    R"tpl({{end}}{{if .HasAvailableInheritedFlags}})tpl""\n"
    R"tpl(Global Flags:)tpl""\n"
    R"tpl({{.InheritedFlags | printFlags }}{{end}})tpl";

// Keeps the text from out[from] on shown as it is: every "{{" in it, and a
// "{" at its end (which the next action's braces would join), become
// actions that print them.
void showAsWritten(std::string& out, size_t from) {
  if (out.find("{{", from) == std::string::npos && (out.size() == from || out.back() != '{')) return;
  const std::string text = out.substr(from);
  out.resize(from);
  size_t pos = 0;
  for (size_t open; (open = text.find("{{", pos)) != std::string::npos; pos = open + 2) {
    out.append(text, pos, open - pos);
    out += R"({{"{{"}})";
  }
  std::string_view rest = std::string_view(text).substr(pos);
  if (!rest.empty() && rest.back() == '{') {
    out += rest.substr(0, rest.size() - 1);
    out += R"({{"{"}})";
  } else {
    out += rest;
  }
}

std::string helpTemplate(const std::function<void(std::string&)>& appendFlagsHelp) {
  std::string out = kHelpHead;
  const size_t from = out.size();
  appendFlagsHelp(out);
  showAsWritten(out, from);
  out += kHelpTail;
  return out;
}

}  // namespace

std::string HelpTemplate(std::string_view protoFlagsHelp) {
  return helpTemplate([&](std::string& out) { out += protoFlagsHelp; });
}

std::string HelpTemplate(const usage::FlagsUsageBlock* protoFlags) {
  return helpTemplate([&](std::string& out) {
    if (protoFlags != nullptr) protoFlags->AppendWithIdent(out);
  });
}

}  // namespace tarvix::engine
