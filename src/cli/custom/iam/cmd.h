// The hand-written IAM commands, attached to the generated "iam" group.
#pragma once

namespace tarvix::cli {

// Adds `get-access-token` to the iam area group; called once by the entry
// point after the generated tree exists and before the tree passes.
void AddIAMCustomCommands();

}  // namespace tarvix::cli
