// The logging area: the log export and log stream services of logging v1,
// beside the agent manager's group, which has no commands. The hand-written
// log queries join the area group by themselves.
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::logging {

void Register(command::Command& area);

}  // namespace tarvix::api::logging
