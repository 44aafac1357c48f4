// The secret-store area: the deprecated first secret store: its payload, secret and secret-version groups, deprecated in favour of keyhoard.
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::vaultcrate {

void Register(command::Command& area);

}  // namespace tarvix::api::vaultcrate
