// The hand-written AI commands joined to the generated `ai` tree.
#pragma once

#include "cli/command/command.h"

namespace tarvix::ai {

// Adds the hand-written commands to the area's generated groups, in a
// fixed order (commands of one group keep the order they were added in).
void AddCustomCommands(command::Command& area);

}  // namespace tarvix::ai
