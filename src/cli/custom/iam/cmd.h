// The hand-written IAM commands, attached to the generated "iam" group.
#pragma once

#include "cli/command/command.h"

namespace tarvix::cli {

// Adds `get-access-token` to the iam area group of root; called once by the
// entry point after the area groups exist and before the tree passes.
void AddIAMCustomCommands(command::Command& root);

}  // namespace tarvix::cli
