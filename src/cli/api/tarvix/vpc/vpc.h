// The networking area: the service groups of vpc v1, then the read-only
// services and the allocations of v1alpha1.
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::vpc {

void Register(command::Command& area);

}  // namespace tarvix::api::vpc
