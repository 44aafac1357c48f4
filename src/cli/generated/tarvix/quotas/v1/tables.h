// The per-service table of quotas v1.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::quotas::v1 {

engine::ServiceTable QuotaAllowanceService();

}  // namespace tarvix::generated::quotas::v1
