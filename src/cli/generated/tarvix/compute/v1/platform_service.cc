/*
 * Ties the platform command word to its compute v1 service, without per-method entries.
 */
#include "cli/generated/tarvix/compute/v1/tables.h"

namespace tarvix::generated::compute::v1 {

engine::ServiceTable PlatformService() {
  engine::ServiceTable t;
  t.service = "tarvix.compute.v1.PlatformService";
  t.use = "platform";
  return t;
}

}  // namespace tarvix::generated::compute::v1
