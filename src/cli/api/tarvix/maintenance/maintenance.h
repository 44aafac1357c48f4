// The maintenance area: the maintenance operations of managed services,
// v1alpha1 (not lifted: users type its version).
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::maintenance {

void Register(command::Command& area);

}  // namespace tarvix::api::maintenance
