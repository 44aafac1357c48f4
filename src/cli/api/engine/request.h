// Request assembly, the same in every generated run function: positional ID
// and --id, flags-request preparation, the input document, the flags laid
// over it with the reset mask, the debug records and the assistant's
// validate-only mode.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/errors/errors.h"
#include "cli/command/command.h"
#include "cli/api/engine/command_state.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::cli {
struct Deps;
}  // namespace tarvix::cli

namespace tarvix::log {
class Logger;
}  // namespace tarvix::log

namespace tarvix::mask {
struct Mask;
}  // namespace tarvix::mask

namespace tarvix::engine {

struct Assembled {
  std::shared_ptr<const cli::Deps> deps;
  std::unique_ptr<google::protobuf::Message> request;  // the input request; merged with the flags at the end
  std::shared_ptr<mask::Mask> resetMask;
  std::shared_ptr<mask::Mask> inputMask;  // fields the document sets (withInputMask only); null without one
  bool hasInput = false;          // an input document was given
  bool validateOnlyMode = false;  // the assistant asked to validate only; known before beforeMerge runs
  bool validatedOnly = false;     // validate-only mode: the run ends here, successfully
};

struct AssembleOptions {
  bool readInput = true;      // edit and operation-group commands read no document
  bool withInputMask = false;  // keep the document's field mask (update commands)
  // After the flags request is prepared and before the document is read,
  // given the positional input text (update commands decide their mode here).
  std::function<Error(const std::string& positionalInput)> beforeInput;
  // After the document and the reset mask from the flags, before the flags
  // are laid over the document and before validate-only mode ends the run.
  // A step that calls the service must look at validateOnlyMode first:
  // validate-only mode sends nothing.
  std::function<Error(Assembled& in)> beforeMerge;
  // Validate-only mode, after the merge: the part of the request that its
  // rules are checked on (an update's changes); unset, the whole request.
  std::function<Result<std::shared_ptr<mask::Mask>>(const Assembled& in)> validationScope;
};

// Runs the shared steps. Errors come back as the steps define them (bad
// input, invalid argument, internal); deprecation notices are printed on
// the command's standard error.
Result<Assembled> AssembleRequest(command::Command& cmd, CommandState& state, const command::Args& args,
                                  const AssembleOptions& options = {});

// The "grpc request" debug record, through the request's log redaction.
void LogRequest(const log::Logger& logger, const google::protobuf::Message& request);
void LogRequest(const cli::Deps& deps, const google::protobuf::Message& request);

// The service client's name of the method: "/pkg.Service/Method".
std::string MethodPath(const CommandState& state);

// The error of a run that needs the SDK when the assistant's settings
// skipped setting it up.
Error NoSDKError();

}  // namespace tarvix::engine
