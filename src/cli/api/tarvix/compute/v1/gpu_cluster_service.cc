/*
 * Describes the gpu-cluster commands, with example texts kept as raw strings.
 */
#include "cli/api/tarvix/compute/v1/tables.h"

namespace tarvix::api::compute::v1 {

engine::ServiceTable GpuClusterService() {
  engine::ServiceTable t;
  t.service = "tarvix.compute.v1.GpuClusterService";
  t.use = "gpu-cluster";
  // Raw strings keep each character as typed, including the backslash before a line break, so the
  // shell continuations need no escaping. The text starts at column one because any indentation
  // would show up in the example. In the second Create example jq -r strips the JSON quotes, so
  // the variable holds the bare ID.
  t.methods = {
      {.method = "Get",
       .example = R"ex(**Get a GPU cluster**
```
tarvix compute gpu-cluster get --id computegpucluster-***
```)ex"},
      {.method = "List",
       .example = R"ex(**List GPU clusters**
```
tarvix compute gpu-cluster list
```)ex"},
      {.method = "Create",
       .example = R"ex(**Create a GPU cluster**
```
tarvix compute gpu-cluster create \
  --name <GPU_cluster_name> \
  --infiniband-fabric <fabric>
```

**Create a GPU cluster and save its ID**
```
export GPU_CLUSTER_ID=$(tarvix compute gpu-cluster create \
  --name gpu-cluster-name \
  --infiniband-fabric fabric-3 \
  --format json | jq -r ".metadata.id")
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete a GPU cluster**
```
tarvix compute gpu-cluster delete <GPU_cluster_ID>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::compute::v1
