// The audit area: audit events and their exports of audit v2.
#pragma once

#include "cli/command/command.h"

namespace tarvix::generated::audit {

void Register(command::Command& area);

}  // namespace tarvix::generated::audit
