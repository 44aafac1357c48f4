// The per-service tables of compute v2.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::compute::v2 {

engine::ServiceTable MaintenanceService();

}  // namespace tarvix::api::compute::v2
