// Per-command extra exit codes: declared by a command, shown by every help
// form after the command's own options.
#pragma once

#include <string>
#include <vector>

#include "cli/command/command.h"

namespace tarvix::usage {

struct ExitCode {
  int Code = 0;
  std::string Description;
};

// Stores codes on the command (replacing earlier ones).
void SetExitCodes(command::Command& cmd, const std::vector<ExitCode>& codes);

// The codes as stored, descriptions tidied by FormatUsage; none when absent
// or unreadable.
std::vector<ExitCode> ExitCodesOf(const command::Command& cmd);

// One line "  <code>  <description>" per code, codes padded to the widest,
// then "  The CLI also uses its standard exit codes." (no final line break);
// "" for a command without codes.
std::string ExitCodesText(const command::Command& cmd);

}  // namespace tarvix::usage
