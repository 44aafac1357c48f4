// The audit area: audit events and their exports of audit v2.
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::audit {

void Register(command::Command& area);

}  // namespace tarvix::api::audit
