// Unknown-command detection: before anything runs, the arguments are walked
// down the tree as typed; the first word that names no subcommand of a group,
// or the first flag the command reached does not know, is reported with the
// closest known names.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/command/command.h"

namespace tarvix::cli {

// nullptr and no error when nothing is wrong; otherwise the command at which
// the walk stopped and the error.
std::pair<command::Command*, Error> PreflightUnknownCommand(command::Command& root, const command::Args& args);

}  // namespace tarvix::cli
