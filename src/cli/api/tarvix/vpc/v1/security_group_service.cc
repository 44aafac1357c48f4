/*
 * Builds the v1 security group table with names alone, leaving its method list empty.
 */
#include "cli/api/tarvix/vpc/v1/tables.h"

namespace tarvix::api::vpc::v1 {

engine::ServiceTable SecurityGroupService() {
  engine::ServiceTable t;
  t.service = "tarvix.vpc.v1.SecurityGroupService";
  t.use = "security-group";
  return t;
}

}  // namespace tarvix::api::vpc::v1
