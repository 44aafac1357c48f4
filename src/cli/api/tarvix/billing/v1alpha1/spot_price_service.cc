/*
 * Builds the table that binds the spot price service to the spot-price command group.
 */
#include "cli/api/tarvix/billing/v1alpha1/tables.h"

namespace tarvix::api::billing::v1alpha1 {

engine::ServiceTable SpotPriceService() {
  engine::ServiceTable t;
  t.service = "tarvix.billing.v1alpha1.SpotPriceService";
  t.use = "spot-price";
  return t;
}

}  // namespace tarvix::api::billing::v1alpha1
