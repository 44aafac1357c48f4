// The compute v1 services of the SDK: one accessor per service, each
// handing out a fresh client over the same SDK, without I/O.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sdk/iface/iface.h"

namespace tarvix::services::compute::v1 {

class DiskService;
class DiskSnapshotService;
class FilesystemService;
class GpuClusterService;
class ImageService;
class InstanceService;
class MaintenanceService;
class NVLInstanceGroupService;
class NodeService;
class PlatformService;

class Services {
 public:
  explicit Services(std::shared_ptr<iface::SDK> sdk) : sdk_(std::move(sdk)) {}

  std::shared_ptr<DiskService> Disk() const;
  std::shared_ptr<DiskSnapshotService> DiskSnapshot() const;
  std::shared_ptr<FilesystemService> Filesystem() const;
  std::shared_ptr<GpuClusterService> GpuCluster() const;
  std::shared_ptr<ImageService> Image() const;
  std::shared_ptr<InstanceService> Instance() const;
  std::shared_ptr<MaintenanceService> Maintenance() const;
  std::shared_ptr<NVLInstanceGroupService> NVLInstanceGroup() const;
  std::shared_ptr<NodeService> Node() const;
  std::shared_ptr<PlatformService> Platform() const;

 private:
  std::shared_ptr<iface::SDK> sdk_;
};

// The full names of the compute v1 services, in the schema's file order.
const std::vector<std::string>& ServiceIDs();

// Adds every compute v1 service to the address registry under the address
// name its schema gives it; called once at start-up.
void RegisterServiceNames();

}  // namespace tarvix::services::compute::v1
