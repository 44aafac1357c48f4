// The quotas area: quota allowances of quotas v1.
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::quotas {

void Register(command::Command& area);

}  // namespace tarvix::api::quotas
