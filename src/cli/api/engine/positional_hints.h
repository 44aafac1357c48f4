// What the refusal of a positional word a generated command has no place for
// may say, read from the request's schema.
#pragma once

#include "cli/input/positional_args.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::engine {

struct CommandState;

// Whether the request holds a secret at any depth, the flag of its name
// (the resource metadata's, else the one top-level name field) and the flags
// of its ID fields with the resource types they take.
input::WordHints PositionalWordHints(const CommandState& state);

// The refusal of the word read as an ID, which the request has no place
// for (input::RefuseDroppedWord), in the terms of the command's request and
// of the flags given on the command line.
Error RefuseDroppedWord(const CommandState& state, const input::PositionalArgs& args);

// The request leaves empty the field its method's result is made of (the
// table's madeFrom); false where the method names none.
bool LacksWhatItIsMadeFrom(const CommandState& state, const google::protobuf::Message& request);

}  // namespace tarvix::engine
