// The billing area: pricing policies of v1, one-time exports and spot prices
// of v1alpha1.
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::billing {

void Register(command::Command& area);

}  // namespace tarvix::api::billing
