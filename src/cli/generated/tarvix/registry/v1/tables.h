// The per-service tables of registry v1.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::registry::v1 {

engine::ServiceTable ArtifactService();
engine::ServiceTable RegistryService();

}  // namespace tarvix::generated::registry::v1
