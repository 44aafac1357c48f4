/*
 * Ties the maintenance command word to the v1 compute service, without per-method entries.
 */
#include "cli/generated/tarvix/compute/v1/tables.h"

namespace tarvix::generated::compute::v1 {

engine::ServiceTable MaintenanceService() {
  engine::ServiceTable t;
  t.service = "tarvix.compute.v1.MaintenanceService";
  t.use = "maintenance";
  return t;
}

}  // namespace tarvix::generated::compute::v1
