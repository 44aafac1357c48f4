#pragma once

#include "cli/command/command.h"

namespace tarvix::cli {

// The hidden command a freshly installed binary is started with after a
// self-update; it accepts anything and does nothing.
command::CommandPtr NewPostUpdateHookCommand();

}  // namespace tarvix::cli
