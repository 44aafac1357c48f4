#include "cli/api/tarvix/registry/v1/tables.h"

namespace tarvix::api::registry::v1 {

engine::ServiceTable ArtifactService() {
  engine::ServiceTable t;
  t.service = "tarvix.registry.v1.ArtifactService";
  // Users know the artifacts of a registry as its images.
  t.use = "image";
  return t;
}

}  // namespace tarvix::api::registry::v1
