// The hand-written commands of the logging area: `query`, `metrics`,
// `labels` and `label-values` read the log store of a project directly.
#pragma once

#include "cli/command/command.h"

namespace tarvix::logging {

// Adds the four commands to the logging area group, in that order; the
// entry point runs it as a builder of the area, when the group is entered.
void AddCustomCommands(command::Command& area);

command::CommandPtr queryCommand();
command::CommandPtr metricsCommand();
command::CommandPtr labelsCommand();
command::CommandPtr labelValuesCommand();

}  // namespace tarvix::logging
