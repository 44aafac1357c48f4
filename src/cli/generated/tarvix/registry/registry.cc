/*
 * Attaches the artifact and registry tables as version v1 of the registry area, in a single call.
 */
#include "cli/generated/tarvix/registry/registry.h"

#include "cli/generated/engine/register.h"
#include "cli/generated/tarvix/registry/v1/tables.h"

namespace tarvix::generated::registry {

void Register(command::Command& area) { engine::AttachVersion(area, {"registry", "v1", {v1::ArtifactService(), v1::RegistryService()}}); }

}  // namespace tarvix::generated::registry
