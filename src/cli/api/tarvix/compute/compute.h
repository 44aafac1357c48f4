// The compute area: the service groups of compute v1 and v2.
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::compute {

// Builds the area's commands into its group (see api::AreaBuilder).
void Register(command::Command& area);

}  // namespace tarvix::api::compute
