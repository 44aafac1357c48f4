/*
 * Builds the table that describes the node-group commands of mk8s v1: the gRPC service, the
 * group's word on the command line, help examples, the flags to leave out and one hand-written
 * command. An entry under methods adjusts the generated command of the same name. Methods without
 * an entry, such as the one behind edit-by-name, keep their generated form.
 */
#include "cli/api/tarvix/mk8s/v1/tables.h"

#include "cli/custom/mk8s/cmd.h"

namespace tarvix::api::mk8s::v1 {

// Fills a new table on each call and returns it by value. Each entry names a method in its
// protobuf spelling, while its example uses the command's spelling: GetCompatibilityMatrix is run
// as get-compatibility-matrix.
engine::ServiceTable NodeGroupService() {
  engine::ServiceTable t;
  // The v1alpha1 table uses the same group word, node-group, so this service name is what tells
  // the two tables apart.
  t.service = "tarvix.mk8s.v1.NodeGroupService";
  t.use = "node-group";
  // A node group's parent is a cluster, so the metadata's region (which
  // applies under a project) and the by-name region get no flag.
  t.methods = {
      {.method = "Get",
       .example = R"ex(**Get a node group**
```
tarvix mk8s node-group get --id <node_group_ID>
```)ex"},
      {.method = "GetByName",
       .example = R"ex(**Save a node group ID by name**
```
export K8S_NODE_GROUP_ID=$(tarvix mk8s node-group get-by-name \
  --parent-id $K8S_CLUSTER_ID \
  --name <node_group_name> --format json | jq -r '.metadata.id')
```)ex",
       .suppressedFlags = {"region"}},
      {.method = "List",
       .example = R"ex(**List node groups in a cluster**
```
tarvix mk8s node-group list \
  --parent-id $K8S_CLUSTER_ID
```)ex"},
      {.method = "Create",
       .example = R"ex(**Create a fixed-size node group**
```
tarvix mk8s node-group create \
  --parent-id $K8S_CLUSTER_ID \
  --name <node_group_name> \
  --fixed-node-count <number_of_nodes> \
  --template-resources-platform <platform_ID> \
  --template-resources-preset <preset_name> \
  --template-gpu-settings-drivers-preset <driver_preset>
```

**Create an autoscaling node group**
```
tarvix mk8s node-group create \
  ... \
  --autoscaling-min-node-count <minimum_number_of_nodes> \
  --autoscaling-max-node-count <maximum_number_of_nodes>
```

**Create a preemptible node group**
```
tarvix mk8s node-group create \
  ... \
  --template-preemptible
```)ex",
       .suppressedFlags = {"region"}},
      {.method = "Update",
       .example = R"ex(**Update node group autoscaling limits**
```
tarvix mk8s node-group update --id <node_group_ID> \
  --autoscaling-min-node-count <minimum_number_of_nodes> \
  --autoscaling-max-node-count <maximum_number_of_nodes>
```

**Assign security groups to a node group**
```
tarvix mk8s node-group update \
  --template-network-interfaces "[{\"subnet_id\": \"<subnet_ID>\", \"security_groups\": [{\"id\": \"<security_group_ID_1>\"}, {\"id\": \"<security_group_ID_2>\"}]}]" \
  <node_group_ID>
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete a node group**
```
tarvix mk8s node-group delete --id <node_group_ID>
```)ex"},
      {.method = "Upgrade",
       .example = R"ex(**Upgrade node group infrastructure**
```
tarvix mk8s node-group upgrade --id <node_group_ID> --latest-infra-version
```)ex"},
      {.method = "PreflightCheck", .suppressedFlags = {"region"}},
      {.method = "GetCompatibilityMatrix",
       .example = R"ex(**Get Kubernetes compatibility for a GPU platform**
```
tarvix mk8s node-group get-compatibility-matrix \
  --cluster-kubernetes-version 1.35 \
  --platform gpu-h200-sxm
```)ex"},
  };
  // The v1alpha1 table attaches the same builder, so a change to this describe command shows in
  // the node-group commands of both versions.
  t.extraChildren = {{.build = ::tarvix::mk8s::DescribeNodeGroup}};
  return t;
}

}  // namespace tarvix::api::mk8s::v1
