// The hand-written commands of the logging area: `query`, `metrics`,
// `labels` and `label-values` read the log store of a project directly.
#pragma once

#include "cli/command/command.h"

namespace tarvix::logging {

// Adds the four commands to the logging area group, in that order; called
// once by the entry point after the area groups exist.
void AddCustomCommands();

command::CommandPtr queryCommand();
command::CommandPtr metricsCommand();
command::CommandPtr labelsCommand();
command::CommandPtr labelValuesCommand();

}  // namespace tarvix::logging
