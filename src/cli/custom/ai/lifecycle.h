// `ai job restart`, `ai job cancel` and `ai endpoint stop`: the generated
// commands with the operation printed whole for --async in a structured
// format, and the assistant's validation made without a call.
#pragma once

#include "base/errors/errors.h"
#include "cli/command/command.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf
namespace tarvix::engine {
class TreeHooks;
}  // namespace tarvix::engine

namespace tarvix::ai {

// Fills the request from the positional ID or --id (reconciled), then the
// input document; an ID from the command line replaces the document's.
Error readLifecycleRequest(command::Command& cmd, const command::Args& args, google::protobuf::Message& request);
// readLifecycleRequest, then the request's schema rules: "validation
// failed: ..." as bad input.
Error validateLifecycleCommand(command::Command& cmd, const command::Args& args, google::protobuf::Message& request);

// Wraps the three generated commands as their groups are built.
void overrideLifecycleCommands(engine::TreeHooks& hooks);

}  // namespace tarvix::ai
