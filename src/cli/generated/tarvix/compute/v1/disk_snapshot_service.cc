/*
 * Ties the disk-snapshot command word to its compute v1 service, without per-method entries.
 */
#include "cli/generated/tarvix/compute/v1/tables.h"

namespace tarvix::generated::compute::v1 {

engine::ServiceTable DiskSnapshotService() {
  engine::ServiceTable t;
  t.service = "tarvix.compute.v1.DiskSnapshotService";
  t.use = "disk-snapshot";
  return t;
}

}  // namespace tarvix::generated::compute::v1
