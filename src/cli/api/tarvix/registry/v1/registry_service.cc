#include "cli/api/tarvix/registry/v1/tables.h"

namespace tarvix::api::registry::v1 {

engine::ServiceTable RegistryService() {
  engine::ServiceTable t;
  t.service = "tarvix.registry.v1.RegistryService";
  t.use = "registry";
  // `tarvix registry get`, not `tarvix registry registry get`.
  t.intoVersion = true;
  return t;
}

}  // namespace tarvix::api::registry::v1
