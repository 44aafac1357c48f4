/*
 * Builds a table that only names FederationUserService and its federation-user group, with no
 * method entries.
 */
#include "cli/api/tarvix/iam/v1/tables.h"

namespace tarvix::api::iam::v1 {

engine::ServiceTable FederationUserService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.FederationUserService";
  t.use = "federation-user";
  return t;
}

}  // namespace tarvix::api::iam::v1
