/*
 * The v2 counterpart of the v1 maintenance table: same command word, but the service name points
 * to v2.
 */
#include "cli/api/tarvix/compute/v2/tables.h"

namespace tarvix::api::compute::v2 {

engine::ServiceTable MaintenanceService() {
  engine::ServiceTable t;
  t.service = "tarvix.compute.v2.MaintenanceService";
  t.use = "maintenance";
  return t;
}

}  // namespace tarvix::api::compute::v2
