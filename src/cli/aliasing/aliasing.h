// Alias commands: a command standing somewhere in the tree for a command that
// lives elsewhere (its original). Arguments naming an alias are rewritten to
// the original's path before execution, and the aliases used are remembered
// in the request context so help can show the path the user typed.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/context/context.h"
#include "cli/command/command.h"

namespace tarvix::aliasing {

// The annotation that marks an alias: the original's path without the
// root's name ("compute instance").
inline constexpr const char* kAliasOf = "alias_of";

bool IsAlias(const command::Command& cmd);

// A new, unattached alias of cmd's original with the given use line.
command::CommandPtr NewAlias(command::Command& cmd, const std::string& useLine);

// The original behind an alias; a command that is not an alias is returned
// itself; nullptr for a cycle or a path that names no command.
command::Command* ResolveOriginal(command::Command* cmd);

// The arguments with every alias replaced by its original's path, and the
// context with the aliases used.
struct CanonicalResult {
  Context ctx;
  command::Args args;
  Error err;
};
CanonicalResult CanonicalArgs(const Context& ctx, command::Command& root, const command::Args& args);

Context WithAlias(const Context& ctx, command::Command* alias);
// A copy of the aliases-used list and whether the context holds one.
std::pair<std::vector<command::Command*>, bool> AliasesFromContext(const Context& ctx);
// The command's path as the user typed it.
std::string UsedPath(const Context& ctx, command::Command& cmd);

// Position of the first occurrence of pattern in list (words compared
// exactly); 0 for an empty pattern; -1 when absent.
int SubsliceIndex(const std::vector<std::string>& list, const std::vector<std::string>& pattern);

// The process arguments without the program name, as seen by the alias help
// function. Set once by the entry point.
void SetProcessArgs(std::vector<std::string> args);
const std::vector<std::string>& ProcessArgs();

}  // namespace tarvix::aliasing
