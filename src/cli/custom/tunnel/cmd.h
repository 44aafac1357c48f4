// The hand-written tunnel commands, attached to the tunnel `v1` group (and
// so answering as `tarvix tunnel connect` and `tarvix tunnel ssh-config`).
#pragma once

#include "cli/command/command.h"

namespace tarvix::tunnel {

void OverrideCommands(command::Command& area);

}  // namespace tarvix::tunnel
