/*
 * Builds the table that binds the pricing policy service to the pricing-policy command group.
 */
#include "cli/api/tarvix/billing/v1/tables.h"

namespace tarvix::api::billing::v1 {

engine::ServiceTable PricingPolicyService() {
  engine::ServiceTable t;
  t.service = "tarvix.billing.v1.PricingPolicyService";
  t.use = "pricing-policy";
  return t;
}

}  // namespace tarvix::api::billing::v1
