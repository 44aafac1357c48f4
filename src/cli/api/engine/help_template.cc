/*
 * Assembles the help template of a generated command from three pieces: a fixed head, the flag
 * help handed in by the caller, and a fixed tail. Head and tail hold template actions that run
 * when help is rendered, while the middle is plain text. Both overloads note where the head ends,
 * append their flag help there and leave the rest to one shared step, so they differ only in where
 * that help comes from.
 */
#include "cli/api/engine/builder.h"

#include <string_view>

#include "base/template/template.h"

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

// The with action drops the whole exit code section, heading included, when exitCodesText yields
// an empty text.
constexpr const char* kHelpTail =
    R"tpl({{with (. | exitCodesText)}})tpl""\n"
    R"tpl(Exit Codes:)tpl""\n"
    R"tpl({{.}})tpl""\n"
    R"tpl({{end}}{{if .HasAvailableInheritedFlags}})tpl""\n"
    R"tpl(Global Flags:)tpl""\n"
    R"tpl({{.InheritedFlags | printFlags }}{{end}})tpl";

// The template from out, which holds its head and from from on the flag
// help, shown as it is written.
std::string finish(std::string out, size_t from) {
  // Has to come before the tail is appended: it covers everything from the offset to the end of
  // out, so the tail's own actions would be printed instead of run.
  tmpl::ShowAsWritten(out, from);
  out += kHelpTail;
  return out;
}

}  // namespace

std::string HelpTemplate(std::string_view protoFlagsHelp) {
  std::string out = kHelpHead;
  // Taken after the head, so the head's actions stay live. An offset also survives the
  // reallocation that the appends may cause, unlike a pointer into out.
  const size_t from = out.size();
  out += protoFlagsHelp;
  return finish(std::move(out), from);
}

std::string HelpTemplate(const usage::FlagsUsageBlock* protoFlags) {
  std::string out = kHelpHead;
  const size_t from = out.size();
  // With null nothing is appended, from equals out.size() and the tail follows the head directly.
  if (protoFlags != nullptr) protoFlags->AppendWithIdent(out);
  return finish(std::move(out), from);
}

}  // namespace tarvix::engine
