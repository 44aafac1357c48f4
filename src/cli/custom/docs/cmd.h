// The hidden `docs` group: the maintainers' tools that turn the command tree
// into documentation. None of them talks to the cloud or reads a profile.
#pragma once

#include "cli/command/command.h"

namespace tarvix::cli::docs {

command::CommandPtr NewDocsCommand();

}  // namespace tarvix::cli::docs
