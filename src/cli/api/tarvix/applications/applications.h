// The applications area: Kubernetes releases and the VM application template
// catalogue of applications v1alpha1.
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::applications {

void Register(command::Command& area);

}  // namespace tarvix::api::applications
