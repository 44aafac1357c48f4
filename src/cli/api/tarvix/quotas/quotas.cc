/*
 * Attaches version v1, with the quota allowance service as its one table, to the area.
 */
#include "cli/api/tarvix/quotas/quotas.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/quotas/v1/tables.h"

namespace tarvix::api::quotas {

void Register(command::Command& area) { engine::AttachVersion(area, {"quotas", "v1", {v1::QuotaAllowanceService()}}); }

}  // namespace tarvix::api::quotas
