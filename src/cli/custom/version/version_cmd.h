#pragma once

#include "cli/command/command.h"

namespace tarvix::cli {

// `version [--full]`: prints the version; an unusable version prints
// "unknown" and fails.
command::CommandPtr NewVersionCommand();

}  // namespace tarvix::cli
