// The managed-service area: the PostgreSQL and MLflow sub-areas.
#pragma once

#include "cli/command/command.h"

namespace tarvix::generated::msp {

void Register(command::Command& area);

}  // namespace tarvix::generated::msp
