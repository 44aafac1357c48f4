// The registry area: registries and their images (the artifact service) of
// registry v1. The registry service has no group of its own: its commands
// stand in the version group beside `image`, and so, after the lifting of
// v1, directly under `registry`.
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::registry {

void Register(command::Command& area);

}  // namespace tarvix::api::registry
