/*
 * Ties the command word token-exchange to its iam v1 service, with no per-method settings.
 */
#include "cli/generated/tarvix/iam/v1/tables.h"

namespace tarvix::generated::iam::v1 {

engine::ServiceTable TokenExchangeService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.TokenExchangeService";
  t.use = "token-exchange";
  return t;
}

}  // namespace tarvix::generated::iam::v1
