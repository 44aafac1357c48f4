/*
 * Describes the gpu-cluster command group and supplies Markdown usage examples for four of its
 * methods.
 */
#include "cli/generated/tarvix/compute/v1/tables.h"

namespace tarvix::generated::compute::v1 {

engine::ServiceTable GpuClusterService() {
  engine::ServiceTable t;
  t.service = "tarvix.compute.v1.GpuClusterService";
  t.use = "gpu-cluster";
  // Each entry names its method as a string and sets just the example. The raw strings keep line
  // breaks and trailing backslashes as typed, so indenting their text would change the example
  // itself.
  t.methods = {
      {.method = "Get",
       .example = R"(**Get a GPU cluster**
```bash
tarvix compute gpu-cluster get --id computegpucluster-***
```)"},
      {.method = "List",
       .example = R"(**List GPU clusters**
```bash
tarvix compute gpu-cluster list
```)"},
      {.method = "Create",
       .example = R"(**Create a GPU cluster**
```bash
tarvix compute gpu-cluster create \
  --name <GPU_cluster_name> \
  --infiniband-fabric <fabric>
```

**Create a GPU cluster and save its ID**
```bash
export GPU_CLUSTER_ID=$(tarvix compute gpu-cluster create \
  --name gpu-cluster-name \
  --infiniband-fabric fabric-3 \
  --format json | jq -r ".metadata.id")
```)"},
      {.method = "Delete",
       .example = R"(**Delete a GPU cluster**
```bash
tarvix compute gpu-cluster delete <GPU_cluster_ID>
```)"},
  };
  return t;
}

}  // namespace tarvix::generated::compute::v1
