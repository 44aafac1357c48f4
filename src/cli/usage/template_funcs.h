// The functions that classic help templates call ("printFlags",
// "usedPath", ...), the process-wide registry the help templates are parsed
// with, and the template view of a command and of a flag set.
#pragma once

#include <memory>
#include <string>

#include "base/template/template.h"
#include "cli/command/command.h"

namespace tarvix::usage {

// Registers the classic-help functions under their template names:
// printFlags, excludeProtoFlags, deprecatedInfoForSubcommand,
// printMultilineWithPadding, sum, nameAndAliasesPadding, aliasesUsed,
// usedPath, exitCodesText and printJSON. Called once at start-up, before
// the command tree is built.
void RegisterHelpTemplateFuncs();

// The functions help templates may call: the framework's own ("rpad") and
// the registered ones.
const tmpl::FuncMap& HelpTemplateFuncs();

// A command as template data: .Name, .Short, .Commands, .LocalFlags, ...
tmpl::Value CommandValue(command::Command& cmd);
// A flag set as template data (what .LocalFlags gives).
tmpl::Value FlagSetValue(std::shared_ptr<const command::FlagSet> set);

// The aligned block of the visible flags of set.
std::string PrintFlags(const command::FlagSet& set);
// The width of the name column of cmd's entry in its parent's command list:
// the longest name-and-aliases text among cmd and all its siblings.
int NameAndAliasesPadding(command::Command& cmd);
// text with every later line (or, with deprecation details, all of it after
// an empty first line) starting padding blanks in.
std::string PrintMultilineWithPadding(const std::string& text, int padding, const std::string& details);

}  // namespace tarvix::usage
