// The identity and access area: the service groups of iam v1.
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::iam {

// Builds the area's commands into its group (see api::AreaBuilder).
void Register(command::Command& area);

}  // namespace tarvix::api::iam
