// The per-service tables of compute v2.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::compute::v2 {

engine::ServiceTable MaintenanceService();

}  // namespace tarvix::generated::compute::v2
