// The secret-store area: the current secret store: payload, secret and secret-version groups of keyhoard v1.
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::keyhoard {

void Register(command::Command& area);

}  // namespace tarvix::api::keyhoard
