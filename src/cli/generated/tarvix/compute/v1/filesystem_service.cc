/*
 * Ties the filesystem command word to its compute v1 service, without per-method entries.
 */
#include "cli/generated/tarvix/compute/v1/tables.h"

namespace tarvix::generated::compute::v1 {

engine::ServiceTable FilesystemService() {
  engine::ServiceTable t;
  t.service = "tarvix.compute.v1.FilesystemService";
  t.use = "filesystem";
  return t;
}

}  // namespace tarvix::generated::compute::v1
