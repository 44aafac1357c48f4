/*
 * Ties the command word federation-user to its iam v1 service, with no per-method settings.
 */
#include "cli/generated/tarvix/iam/v1/tables.h"

namespace tarvix::generated::iam::v1 {

engine::ServiceTable FederationUserService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.FederationUserService";
  t.use = "federation-user";
  return t;
}

}  // namespace tarvix::generated::iam::v1
