/*
 * Builds a table that only names FederatedCredentialsService and its federated-credentials group,
 * with no method entries.
 */
#include "cli/api/tarvix/iam/v1/tables.h"

namespace tarvix::api::iam::v1 {

engine::ServiceTable FederatedCredentialsService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.FederatedCredentialsService";
  t.use = "federated-credentials";
  return t;
}

}  // namespace tarvix::api::iam::v1
