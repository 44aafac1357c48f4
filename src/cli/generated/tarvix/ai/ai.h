// The AI area: the service groups of ai v1 (Workbays, endpoints, jobs).
#pragma once

#include "cli/command/command.h"

namespace tarvix::generated::ai {

// Builds the area's commands into its group (see generated::AreaBuilder).
void Register(command::Command& area);

}  // namespace tarvix::generated::ai
