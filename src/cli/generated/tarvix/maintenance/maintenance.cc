/*
 * Attaches the one maintenance table under v1alpha1, which stays in the typed path: "maintenance
 * v1alpha1 maintenance list".
 */
#include "cli/generated/tarvix/maintenance/maintenance.h"

#include "cli/generated/engine/register.h"
#include "cli/generated/tarvix/maintenance/v1alpha1/tables.h"

namespace tarvix::generated::maintenance {

void Register(command::Command& area) { engine::AttachVersion(area, {"maintenance", "v1alpha1", {v1alpha1::MaintenanceService()}}); }

}  // namespace tarvix::generated::maintenance
