#include "cli/generated/tarvix/compute/v1/tables.h"

namespace tarvix::generated::compute::v1 {

engine::ServiceTable GpuClusterService() {
  engine::ServiceTable t;
  t.service = "tarvix.compute.v1.GpuClusterService";
  t.use = "gpu-cluster";
  return t;
}

}  // namespace tarvix::generated::compute::v1
