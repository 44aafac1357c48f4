/*
 * Builds the token-exchange table; its exchange command runs without a method entry here.
 */
#include "cli/api/tarvix/iam/v1/tables.h"

namespace tarvix::api::iam::v1 {

engine::ServiceTable TokenExchangeService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.TokenExchangeService";
  t.use = "token-exchange";
  return t;
}

}  // namespace tarvix::api::iam::v1
