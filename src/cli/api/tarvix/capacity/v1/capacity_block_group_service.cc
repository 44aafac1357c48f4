/*
 * Ties the command word capacity-block-group to its service; no method entry is set, so no example
 * text is added.
 */
#include "cli/api/tarvix/capacity/v1/tables.h"

namespace tarvix::api::capacity::v1 {

engine::ServiceTable CapacityBlockGroupService() {
  engine::ServiceTable t;
  t.service = "tarvix.capacity.v1.CapacityBlockGroupService";
  t.use = "capacity-block-group";
  return t;
}

}  // namespace tarvix::api::capacity::v1
