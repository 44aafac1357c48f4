// The per-service table of maintenance v1alpha1.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::maintenance::v1alpha1 {

engine::ServiceTable MaintenanceService();

}  // namespace tarvix::generated::maintenance::v1alpha1
