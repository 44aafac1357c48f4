/*
 * Attaches billing under two versions, one call for each: v1 with pricing policies, and v1alpha1
 * with the calculator, one-time exports and spot prices.
 */
#include "cli/api/tarvix/billing/billing.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/billing/v1/tables.h"
#include "cli/api/tarvix/billing/v1alpha1/tables.h"

namespace tarvix::api::billing {

void Register(command::Command& area) {
  engine::AttachVersion(area, {"billing", "v1", {v1::PricingPolicyService()}});
  engine::AttachVersion(area, {"billing", "v1alpha1", {v1alpha1::CalculatorService(), v1alpha1::OneTimeExportService(),
                                                          v1alpha1::SpotPriceService()}});
}

}  // namespace tarvix::api::billing
