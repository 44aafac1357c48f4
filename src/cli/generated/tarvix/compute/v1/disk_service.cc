/*
 * Ties the disk command word to its compute v1 service, without per-method entries.
 */
#include "cli/generated/tarvix/compute/v1/tables.h"

namespace tarvix::generated::compute::v1 {

engine::ServiceTable DiskService() {
  engine::ServiceTable t;
  t.service = "tarvix.compute.v1.DiskService";
  t.use = "disk";
  return t;
}

}  // namespace tarvix::generated::compute::v1
