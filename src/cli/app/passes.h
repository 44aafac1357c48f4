// The passes that rewrite and check the command tree at start-up, each a
// complete children-first walk. They run over the tree built so far, and
// again over the commands of each group that builds its children later (see
// Command::SetLazyChildren), so that every command ends up as if the whole
// tree had been built before the passes.
#pragma once

#include <functional>
#include <string>

#include "cli/command/command.h"

namespace tarvix::cli {

// The command's annotation under key; empty when it has none.
std::string Annotation(const command::Command& cmd, const std::string& key);

void AddNonLocalAliases(command::Command& cmd);
void AliasV1Commands(command::Command& cmd);
void FixAliases(command::Command& cmd);
void CheckDuplicates(command::Command& cmd);
void MaybeRemove(command::Command& cmd);
void SetPreAndPostRun(command::Command& cmd);
void WrapPositionalArgsFunc(command::Command& cmd);
// Refuses the global --file on a command that makes something from its flags
// alone (kMadeFromFlags), where the file would be dropped unread.
void RefuseUnreadInputFile(command::Command& cmd);
void SetNoFileCompletionFunc(command::Command& cmd);

bool IsRemovableEmpty(command::Command* cmd);
void RemoveCommand(command::Command* cmd);

// All passes in their order over the tree of root, then over the commands
// of each group of it built later, when they are built. A group built later
// must keep what it holds inside itself (its non-local aliases land below
// it) and no pass may need its commands before then: either stops start-up,
// like any malformed tree.
void RunTreePasses(command::Command& root);

// Stops start-up: a malformed tree is a programming error.
[[noreturn]] void TreeFatal(const std::string& message);

}  // namespace tarvix::cli
