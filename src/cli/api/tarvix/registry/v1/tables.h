// The per-service tables of registry v1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::registry::v1 {

engine::ServiceTable ArtifactService();
engine::ServiceTable RegistryService();

}  // namespace tarvix::api::registry::v1
