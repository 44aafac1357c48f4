/*
 * Attaches the billing tables to the given area in two calls, one per API version: pricing
 * policies under v1, then the calculator, one-time export and spot prices under v1alpha1.
 */
#include "cli/generated/tarvix/billing/billing.h"

#include "cli/generated/engine/register.h"
#include "cli/generated/tarvix/billing/v1/tables.h"
#include "cli/generated/tarvix/billing/v1alpha1/tables.h"

namespace tarvix::generated::billing {

void Register(command::Command& area) {
  engine::AttachVersion(area, {"billing", "v1", {v1::PricingPolicyService()}});
  engine::AttachVersion(area, {"billing", "v1alpha1", {v1alpha1::CalculatorService(), v1alpha1::OneTimeExportService(),
                                                          v1alpha1::SpotPriceService()}});
}

}  // namespace tarvix::generated::billing
