#include "cli/api/tarvix/billing/v1alpha1/tables.h"

namespace tarvix::api::billing::v1alpha1 {

engine::ServiceTable CalculatorService() {
  engine::ServiceTable t;
  t.service = "tarvix.billing.v1alpha1.CalculatorService";
  t.use = "calculator";
  // A price does not depend on where the priced resource would live: the
  // region of the compute requests is given in an input document only.
  t.methods = {
      {.method = "Estimate",
       .suppressedFlags = {"resource-spec-compute-instance-spec-region",
                           "resource-spec-compute-instance-update-spec-region",
                           "resource-spec-compute-disk-spec-region", "resource-spec-compute-disk-update-spec-region",
                           "resource-spec-compute-filesystem-spec-region",
                           "resource-spec-compute-filesystem-update-spec-region"}},
  };
  return t;
}

}  // namespace tarvix::api::billing::v1alpha1
