// The managed-service area: the PostgreSQL and MLflow sub-areas.
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::msp {

void Register(command::Command& area);

}  // namespace tarvix::api::msp
