// The maintenance area: the maintenance operations of managed services,
// v1alpha1 (not lifted: users type its version).
#pragma once

#include "cli/command/command.h"

namespace tarvix::generated::maintenance {

void Register(command::Command& area);

}  // namespace tarvix::generated::maintenance
