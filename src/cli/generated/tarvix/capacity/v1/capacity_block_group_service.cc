/*
 * Ties the capacity-block-group command word to its capacity v1 service, without per-method
 * entries.
 */
#include "cli/generated/tarvix/capacity/v1/tables.h"

namespace tarvix::generated::capacity::v1 {

engine::ServiceTable CapacityBlockGroupService() {
  engine::ServiceTable t;
  t.service = "tarvix.capacity.v1.CapacityBlockGroupService";
  t.use = "capacity-block-group";
  return t;
}

}  // namespace tarvix::generated::capacity::v1
