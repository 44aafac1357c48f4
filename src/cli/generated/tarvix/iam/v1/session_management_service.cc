/*
 * Ties the command word session-management to its iam v1 service, with no per-method settings.
 */
#include "cli/generated/tarvix/iam/v1/tables.h"

namespace tarvix::generated::iam::v1 {

engine::ServiceTable SessionManagementService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.SessionManagementService";
  t.use = "session-management";
  return t;
}

}  // namespace tarvix::generated::iam::v1
