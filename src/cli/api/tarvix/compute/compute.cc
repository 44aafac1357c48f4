/*
 * Hands the compute area one version entry for v1 and one for v2. Each service function returns
 * its table by value, so the tables have no shared state.
 */
#include "cli/api/tarvix/compute/compute.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/compute/v1/tables.h"
#include "cli/api/tarvix/compute/v2/tables.h"

namespace tarvix::api::compute {

void Register(command::Command& area) {
  // Services in build order; groups list their children by name anyway.
  engine::AttachVersion(area, {"compute", "v1",
                         {v1::DiskService(), v1::DiskSnapshotService(), v1::FilesystemService(),
                          v1::GpuClusterService(), v1::ImageService(), v1::InstanceService(),
                          v1::MaintenanceService(), v1::NodeService(), v1::NVLInstanceGroupService(),
                          v1::PlatformService()}});
  // Both versions have a table with the command word maintenance; the separate version entries and
  // namespaces tell the two apart.
  engine::AttachVersion(area, {"compute", "v2", {v2::MaintenanceService()}});
}

}  // namespace tarvix::api::compute
