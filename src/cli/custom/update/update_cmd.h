#pragma once

#include "cli/command/command.h"

namespace tarvix::cli {

// `update`: replaces the installed CLI with the latest release.
command::CommandPtr NewUpdateCommand();

}  // namespace tarvix::cli
