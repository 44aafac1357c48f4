/*
 * Ties the capacity-interval command word to its capacity v1 service, without per-method entries.
 */
#include "cli/generated/tarvix/capacity/v1/tables.h"

namespace tarvix::generated::capacity::v1 {

engine::ServiceTable CapacityIntervalService() {
  engine::ServiceTable t;
  t.service = "tarvix.capacity.v1.CapacityIntervalService";
  t.use = "capacity-interval";
  return t;
}

}  // namespace tarvix::generated::capacity::v1
