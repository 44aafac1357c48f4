// The per-service table of maintenance v1alpha1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::maintenance::v1alpha1 {

engine::ServiceTable MaintenanceService();

}  // namespace tarvix::api::maintenance::v1alpha1
