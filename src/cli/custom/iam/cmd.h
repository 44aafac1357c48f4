// The hand-written IAM commands, attached to the generated "iam" group.
#pragma once

#include "cli/command/command.h"

namespace tarvix::cli {

// Adds `get-access-token` to the iam area group; the entry point runs it as
// a builder of the area, after the generated ones, when the group is entered.
void AddIAMCustomCommands(command::Command& area);

}  // namespace tarvix::cli
