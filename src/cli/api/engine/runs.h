// The engine's own family plug-ins, and what the run functions of every
// family share.
#pragma once

#include "base/errors/errors.h"
#include "cli/api/engine/families.h"
#include "cli/api/opending/finish.h"
#include "sdk/services/client.h"

namespace tarvix::cli {
struct Deps;
}  // namespace tarvix::cli

namespace tarvix::engine {

FamilyPlugin ReadPlugin();
FamilyPlugin ListPlugin();
FamilyPlugin OperationPlugin();
FamilyPlugin UpdatePlugin();

// The client of the command's API service over the run's SDK.
Result<services::ServiceClient> ClientFor(const CommandState& state, const cli::Deps& deps);

// The preflight flags, when the command's service can check its request
// (creates and updates); nothing otherwise.
void AddPreflightFlags(command::Command& cmd, CommandState& state);
// The preflight step of a command with the flags: true when the real call
// is to be made; false without an error ends the run successfully (a dry
// run). Commands without the flags always proceed.
Result<bool> RunPreflight(const Context& ctx, command::Command& cmd, const CommandState& state,
                          const cli::Deps& deps, google::protobuf::Message& request);

// Sends the request of a method that returns an operation (of either
// generation) and ends the run with the operation ending.
Error InvokeAndFinish(const Context& ctx, command::Command& cmd, const log::Logger& logger,
                      const services::ServiceClient& client, const CommandState& state,
                      google::protobuf::Message& request, const opending::Options& options);

// The run ends with the finished operation, never with the resource read
// again: deletions (nothing is left to read), the methods the service table
// marks, and every method of a service that cannot read its resources back.
// Their --async usage promises no resource.
bool PrintsOperation(const CommandState& state);

// A new, empty message of the method's response type.
std::unique_ptr<google::protobuf::Message> NewResponse(const CommandState& state);

}  // namespace tarvix::engine
