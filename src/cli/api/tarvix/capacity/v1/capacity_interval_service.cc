/*
 * Ties the command word capacity-interval to its service and leaves the rest of the table at its
 * defaults.
 */
#include "cli/api/tarvix/capacity/v1/tables.h"

namespace tarvix::api::capacity::v1 {

engine::ServiceTable CapacityIntervalService() {
  engine::ServiceTable t;
  t.service = "tarvix.capacity.v1.CapacityIntervalService";
  t.use = "capacity-interval";
  return t;
}

}  // namespace tarvix::api::capacity::v1
