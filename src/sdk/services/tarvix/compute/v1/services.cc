/*
 * Holds the list of compute v1 service names and hands it to RegisterFromSchema; a service left
 * out of the list is not registered by this function.
 */
#include "sdk/services/tarvix/compute/v1/services.h"

#include "sdk/services/tarvix/compute/register.h"

namespace tarvix::services::compute::v1 {

const std::vector<std::string>& ServiceIDs() {
  // Built once, on first use, and never deleted, so the returned reference stays valid even while
  // other statics are destroyed at exit.
  static const auto* ids = new std::vector<std::string>{
      "tarvix.compute.v1.DiskService",
      "tarvix.compute.v1.DiskSnapshotService",
      "tarvix.compute.v1.FilesystemService",
      "tarvix.compute.v1.GpuClusterService",
      "tarvix.compute.v1.ImageService",
      "tarvix.compute.v1.InstanceService",
      "tarvix.compute.v1.MaintenanceService",
      "tarvix.compute.v1.NodeService",
      "tarvix.compute.v1.NVLInstanceGroupService",
      "tarvix.compute.v1.PlatformService",
  };
  return *ids;
}

void RegisterServiceNames() { RegisterFromSchema(ServiceIDs()); }

}  // namespace tarvix::services::compute::v1
