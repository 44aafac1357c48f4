#include "cli/api/tarvix/maintenance/maintenance.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/maintenance/v1alpha1/tables.h"

namespace tarvix::api::maintenance {

void Register(command::Command& area) { engine::AttachVersion(area, {"maintenance", "v1alpha1", {v1alpha1::MaintenanceService()}}); }

}  // namespace tarvix::api::maintenance
