// The AI area: the service groups of ai v1 (Workbays, endpoints, jobs).
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::ai {

// Builds the area's commands into its group (see api::AreaBuilder).
void Register(command::Command& area);

}  // namespace tarvix::api::ai
