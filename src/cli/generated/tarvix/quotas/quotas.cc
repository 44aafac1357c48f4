/*
 * Attaches the quota-allowance table, the only one of the quotas area, as its version v1.
 */
#include "cli/generated/tarvix/quotas/quotas.h"

#include "cli/generated/engine/register.h"
#include "cli/generated/tarvix/quotas/v1/tables.h"

namespace tarvix::generated::quotas {

void Register(command::Command& area) { engine::AttachVersion(area, {"quotas", "v1", {v1::QuotaAllowanceService()}}); }

}  // namespace tarvix::generated::quotas
