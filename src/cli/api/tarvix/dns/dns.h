// The DNS area: the record and zone groups of dns v1.
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::dns {

void Register(command::Command& area);

}  // namespace tarvix::api::dns
