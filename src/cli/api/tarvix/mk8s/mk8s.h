// The managed Kubernetes area: the service groups of mk8s v1, then those
// of the deprecated v1alpha1.
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::mk8s {

// Builds the area's commands into its group (see api::AreaBuilder).
void Register(command::Command& area);

}  // namespace tarvix::api::mk8s
