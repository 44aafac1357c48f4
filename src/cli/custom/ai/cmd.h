// The hand-written AI commands joined to the generated `ai` tree.
#pragma once

#include "cli/command/command.h"
#include "cli/msp/common/logs.h"

namespace tarvix::ai {

// Adds the hand-written commands to the area's generated groups, in a
// fixed order (commands of one group keep the order they were added in).
void AddCustomCommands(command::Command& area);

// The project of a Workbay, read through the Workbay service (for `logs`).
msp::common::ParentGetter workbayParent();

}  // namespace tarvix::ai
