// The capacity area: allowances, block groups, intervals and resource
// advice of capacity v1.
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::capacity {

void Register(command::Command& area);

}  // namespace tarvix::api::capacity
