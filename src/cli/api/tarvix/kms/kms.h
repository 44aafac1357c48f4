// The key management area: the key and crypto service groups of kms v1.
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::kms {

void Register(command::Command& area);

}  // namespace tarvix::api::kms
