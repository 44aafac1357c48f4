// Request assembly, the same in every generated run function: positional ID
// and --id, flags-request preparation, the input document, the flags laid
// over it with the reset mask, the debug records and the assistant's
// validate-only mode.
#pragma once

#include <memory>
#include <string>

#include "base/errors/errors.h"
#include "cli/command/command.h"
#include "cli/generated/engine/command_state.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::cli {
struct Deps;
}  // namespace tarvix::cli

namespace tarvix::mask {
class Mask;
}  // namespace tarvix::mask

namespace tarvix::engine {

struct Assembled {
  std::shared_ptr<const cli::Deps> deps;
  std::unique_ptr<google::protobuf::Message> request;  // the merged input request
  std::shared_ptr<mask::Mask> resetMask;
  bool hasInput = false;         // an input document was given
  bool validatedOnly = false;    // validate-only mode: the run ends here, successfully
};

struct AssembleOptions {
  bool readInput = true;  // edit and operation-group commands read no document
};

// Runs the shared steps. Errors come back as the steps define them (bad
// input, invalid argument, internal); deprecation notices are printed on
// the command's standard error.
Result<Assembled> AssembleRequest(command::Command& cmd, CommandState& state, const command::Args& args,
                                  const AssembleOptions& options = {});

// The "grpc request" debug record.
void LogRequest(const cli::Deps& deps, const google::protobuf::Message& request);

// The service client's name of the method: "/pkg.Service/Method".
std::string MethodPath(const CommandState& state);

// The error of a run that needs the SDK when the assistant's settings
// skipped setting it up.
Error NoSDKError();

}  // namespace tarvix::engine
