// `compute instance logs [id]`: the serial-console log entries of one
// virtual-machine instance, read from the log bucket "sp_serial" of the
// project that holds the instance.
#pragma once

#include "cli/command/command.h"

namespace tarvix::instancelogs {

command::CommandPtr instanceServiceLogs();

}  // namespace tarvix::instancelogs
