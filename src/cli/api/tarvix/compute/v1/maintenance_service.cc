/*
 * Ties the v1 maintenance service to the command word maintenance, with no method entries.
 */
#include "cli/api/tarvix/compute/v1/tables.h"

namespace tarvix::api::compute::v1 {

engine::ServiceTable MaintenanceService() {
  engine::ServiceTable t;
  t.service = "tarvix.compute.v1.MaintenanceService";
  t.use = "maintenance";
  return t;
}

}  // namespace tarvix::api::compute::v1
