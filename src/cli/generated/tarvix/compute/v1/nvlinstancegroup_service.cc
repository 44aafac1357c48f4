/*
 * Ties the hyphenated nvl-instance-group command word to its compute v1 service, without
 * per-method entries.
 */
#include "cli/generated/tarvix/compute/v1/tables.h"

namespace tarvix::generated::compute::v1 {

engine::ServiceTable NVLInstanceGroupService() {
  engine::ServiceTable t;
  t.service = "tarvix.compute.v1.NVLInstanceGroupService";
  t.use = "nvl-instance-group";
  return t;
}

}  // namespace tarvix::generated::compute::v1
