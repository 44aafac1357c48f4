// The per-service tables of compute v1.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::compute::v1 {

engine::ServiceTable DiskService();
engine::ServiceTable DiskSnapshotService();
engine::ServiceTable FilesystemService();
engine::ServiceTable GpuClusterService();
engine::ServiceTable ImageService();
engine::ServiceTable InstanceService();
// Compute v2 declares a function of the same name; the version namespaces keep the two apart, so
// code using both has to qualify the one it means.
engine::ServiceTable MaintenanceService();
engine::ServiceTable NodeService();
engine::ServiceTable NVLInstanceGroupService();
engine::ServiceTable PlatformService();

}  // namespace tarvix::generated::compute::v1
