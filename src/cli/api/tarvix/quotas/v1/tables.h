// The per-service table of quotas v1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::quotas::v1 {

engine::ServiceTable QuotaAllowanceService();

}  // namespace tarvix::api::quotas::v1
