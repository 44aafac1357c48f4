// The key management area: the key and crypto service groups of kms v1.
#pragma once

#include "cli/command/command.h"

namespace tarvix::generated::kms {

void Register(command::Command& area);

}  // namespace tarvix::generated::kms
