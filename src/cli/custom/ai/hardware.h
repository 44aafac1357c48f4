// `ai hardware list`: the hardware selectors AI workloads can ask for in one
// project and region.
#pragma once

#include "cli/command/command.h"

namespace tarvix::ai {

// The `ai hardware` group with its `list`.
command::CommandPtr HardwareCmd();

}  // namespace tarvix::ai
