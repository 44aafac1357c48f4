// The whole command tree as one plain-text document for an MCP server: per
// command its path and short text, the subcommands of a group, the flags of
// a leaf as the classic help shows them, and its exit codes.
#pragma once

#include <string>

#include "cli/command/command.h"

namespace tarvix::cli::docs {

// The document of the tree of cmd. Deprecated commands and everything below
// them are left out. The classic help is asked for through TARVIX_OLD_HELP
// while it is made; the variable is set back afterwards.
std::string MCPCommandsTree(command::Command& cmd);

// The flag lines of a leaf's classic help (the "Flags:" sections), without
// the lines that mention --async, --diff or --full; one line break when it
// has none.
std::string PruneFlagLines(const std::string& help);

}  // namespace tarvix::cli::docs
