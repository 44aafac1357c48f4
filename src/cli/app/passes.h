// The passes that rewrite and check the command tree once at start-up, each
// a complete children-first walk from the root.
#pragma once

#include <functional>
#include <string>

#include "cli/command/command.h"

namespace tarvix::cli {

// Applies fn to every command of the subtree, children (in name order)
// before their parent. Children added to a command while it is walked are not
// visited; removed ones still are.
void WalkPostOrder(command::Command& cmd, const std::function<void(command::Command&)>& fn);

void AddNonLocalAliases(command::Command& cmd);
void AliasV1Commands(command::Command& cmd);
void FixAliases(command::Command& cmd);
void CheckDuplicates(command::Command& cmd);
void MaybeRemove(command::Command& cmd);
void SetPreAndPostRun(command::Command& cmd);
void WrapPositionalArgsFunc(command::Command& cmd);
void SetNoFileCompletionFunc(command::Command& cmd);

bool IsRemovableEmpty(command::Command* cmd);
void RemoveCommand(command::Command* cmd);

// All passes in their order over the tree of root.
void RunTreePasses(command::Command& root);

// Stops start-up: a malformed tree is a programming error.
[[noreturn]] void TreeFatal(const std::string& message);

}  // namespace tarvix::cli
