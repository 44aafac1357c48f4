/*
 * Builds the session-management table; its revoke command runs without a method entry here.
 */
#include "cli/api/tarvix/iam/v1/tables.h"

namespace tarvix::api::iam::v1 {

engine::ServiceTable SessionManagementService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.SessionManagementService";
  t.use = "session-management";
  return t;
}

}  // namespace tarvix::api::iam::v1
