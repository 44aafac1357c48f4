// The tunnel area: tunnels of tunnel v1. The service has no group of its
// own: its commands stand in the version group, beside the hand-written
// connection commands, and so, after the lifting of v1, directly under
// `tunnel`.
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::tunnel {

void Register(command::Command& area);

}  // namespace tarvix::api::tunnel
