// The classic help: a command's help printed from a text template. Generated
// commands carry their own template; the others use the built-in one.
#pragma once

#include <string>

#include "cli/command/command.h"

namespace tarvix::usage {

// The built-in classic help template.
const std::string& ClassicHelpTemplate();

// Sets cmd's own help template; an empty text clears it, so that the
// nearest ancestor's applies again.
void SetHelpTemplate(command::Command& cmd, std::string text);
// cmd's own template, else its nearest ancestor's, else "".
std::string HelpTemplateOf(command::Command& cmd);

// The default help with templates: cmd's help template (own or inherited)
// run with cmd as data onto cmd's standard output, or, when no command on
// the way up has one, fallback (the framework's built-in help).
void RunTemplateHelp(command::Command& cmd, const command::Args& args, const command::HelpFunc& fallback);

// The help template run for cmd, or its error.
Result<std::string> ExecuteHelpTemplate(command::Command& cmd, const std::string& text);

}  // namespace tarvix::usage
