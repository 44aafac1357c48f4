/*
 * Ties the command word quota-allowance to its quotas v1 service, with no per-method settings.
 */
#include "cli/generated/tarvix/quotas/v1/tables.h"

namespace tarvix::generated::quotas::v1 {

engine::ServiceTable QuotaAllowanceService() {
  engine::ServiceTable t;
  t.service = "tarvix.quotas.v1.QuotaAllowanceService";
  t.use = "quota-allowance";
  return t;
}

}  // namespace tarvix::generated::quotas::v1
