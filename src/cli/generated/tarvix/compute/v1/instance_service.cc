/*
 * Ties the instance command word to its compute v1 service, without per-method entries.
 */
#include "cli/generated/tarvix/compute/v1/tables.h"

namespace tarvix::generated::compute::v1 {

engine::ServiceTable InstanceService() {
  engine::ServiceTable t;
  t.service = "tarvix.compute.v1.InstanceService";
  t.use = "instance";
  return t;
}

}  // namespace tarvix::generated::compute::v1
