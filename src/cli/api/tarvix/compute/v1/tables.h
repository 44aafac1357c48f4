// The per-service tables of compute v1.
#pragma once

#include <string>
#include <utility>

#include "cli/api/engine/service_table.h"

namespace tarvix::api::compute::v1 {

// The entry of a method whose command only adds an Example text.
inline engine::MethodEntry WithExample(std::string method, std::string example) {
  engine::MethodEntry e;
  e.method = std::move(method);
  e.example = std::move(example);
  return e;
}

engine::ServiceTable DiskService();
engine::ServiceTable DiskSnapshotService();
engine::ServiceTable FilesystemService();
engine::ServiceTable GpuClusterService();
engine::ServiceTable ImageService();
engine::ServiceTable InstanceService();
engine::ServiceTable MaintenanceService();
engine::ServiceTable NodeService();
engine::ServiceTable NVLInstanceGroupService();
engine::ServiceTable PlatformService();

}  // namespace tarvix::api::compute::v1
