// The engine's own family plug-ins, and what the run functions of every
// family share.
#pragma once

#include "base/errors/errors.h"
#include "cli/generated/engine/families.h"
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

// A new, empty message of the method's response type.
std::unique_ptr<google::protobuf::Message> NewResponse(const CommandState& state);

}  // namespace tarvix::engine
