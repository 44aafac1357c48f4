/*
 * Puts both services into one version group; intoVersion in the registry table dissolves that
 * service's own group.
 */
#include "cli/api/tarvix/registry/registry.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/registry/v1/tables.h"

namespace tarvix::api::registry {

void Register(command::Command& area) { engine::AttachVersion(area, {"registry", "v1", {v1::ArtifactService(), v1::RegistryService()}}); }

}  // namespace tarvix::api::registry
