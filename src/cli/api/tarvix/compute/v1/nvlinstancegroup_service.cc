/*
 * Ties the service to nvl-instance-group, where the capitals NVL form one part of the word.
 */
#include "cli/api/tarvix/compute/v1/tables.h"

namespace tarvix::api::compute::v1 {

engine::ServiceTable NVLInstanceGroupService() {
  engine::ServiceTable t;
  t.service = "tarvix.compute.v1.NVLInstanceGroupService";
  t.use = "nvl-instance-group";
  return t;
}

}  // namespace tarvix::api::compute::v1
