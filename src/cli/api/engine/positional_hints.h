// What the refusal of a positional word a generated command has no place for
// may say, read from the request's schema.
#pragma once

#include "cli/input/positional_args.h"

namespace tarvix::engine {

struct CommandState;

// Whether the request holds a secret at any depth, the flag of its name
// (the resource metadata's, else the one top-level name field) and the flags
// of its ID fields with the resource types they take.
input::WordHints PositionalWordHints(const CommandState& state);

}  // namespace tarvix::engine
