/*
 * Ties the pricing-policy command word to its billing v1 service, without per-method entries.
 */
#include "cli/generated/tarvix/billing/v1/tables.h"

namespace tarvix::generated::billing::v1 {

engine::ServiceTable PricingPolicyService() {
  engine::ServiceTable t;
  t.service = "tarvix.billing.v1.PricingPolicyService";
  t.use = "pricing-policy";
  return t;
}

}  // namespace tarvix::generated::billing::v1
