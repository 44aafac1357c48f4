/*
 * Builds the v1 target group table with names alone and no method entries.
 */
#include "cli/api/tarvix/vpc/v1/tables.h"

namespace tarvix::api::vpc::v1 {

engine::ServiceTable TargetGroupService() {
  engine::ServiceTable t;
  t.service = "tarvix.vpc.v1.TargetGroupService";
  t.use = "target-group";
  return t;
}

}  // namespace tarvix::api::vpc::v1
