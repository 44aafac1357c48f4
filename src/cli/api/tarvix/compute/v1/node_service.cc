/*
 * Ties the command word node to its service, with no method entries.
 */
#include "cli/api/tarvix/compute/v1/tables.h"

namespace tarvix::api::compute::v1 {

engine::ServiceTable NodeService() {
  engine::ServiceTable t;
  t.service = "tarvix.compute.v1.NodeService";
  t.use = "node";
  return t;
}

}  // namespace tarvix::api::compute::v1
