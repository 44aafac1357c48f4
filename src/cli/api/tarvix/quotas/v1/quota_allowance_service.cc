/*
 * Ties the schema's service name to the command word its group goes by.
 */
#include "cli/api/tarvix/quotas/v1/tables.h"

namespace tarvix::api::quotas::v1 {

engine::ServiceTable QuotaAllowanceService() {
  engine::ServiceTable t;
  t.service = "tarvix.quotas.v1.QuotaAllowanceService";
  t.use = "quota-allowance";
  return t;
}

}  // namespace tarvix::api::quotas::v1
