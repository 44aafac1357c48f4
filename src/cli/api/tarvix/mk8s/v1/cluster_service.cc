/*
 * Builds the table that describes the cluster commands of mk8s v1: the gRPC service behind them,
 * the word that names the group on the command line, help examples for five methods and three
 * hand-written commands. The table adds to the generated commands and does not limit them: get,
 * edit and get-upgrade-checks have no entry here and still run under the group, as the end-to-end
 * tests show.
 */
#include "cli/api/tarvix/mk8s/v1/tables.h"

#include "cli/custom/mk8s/cmd.h"

namespace tarvix::api::mk8s::v1 {

// Fills a new table on each call and returns it by value, so callers share no state.
engine::ServiceTable ClusterService() {
  engine::ServiceTable t;
  // The full protobuf service name; the calls go to paths made of it, such as
  // /tarvix.mk8s.v1.ClusterService/Create.
  t.service = "tarvix.mk8s.v1.ClusterService";
  t.use = "cluster";
  t.methods = {
      {.method = "GetByName",
       .example = R"ex(**Get a cluster by name**
```
tarvix mk8s cluster get-by-name --name <cluster_name>
```

**Save a cluster ID by name**
```
export K8S_CLUSTER_ID=$(tarvix mk8s cluster get-by-name \
  --name <cluster_name> --format json | jq -r '.metadata.id')
```)ex"},
      {.method = "List",
       .example = R"ex(**List Kubernetes clusters**
```
tarvix mk8s cluster list
```)ex"},
      {.method = "Create",
       .example = R"ex(**Create a Kubernetes cluster**
```
tarvix mk8s cluster create \
  --name <cluster_name> \
  --labels <key1=value1,key2=value2,...> \
  --control-plane-endpoints-public-endpoint=<true|false> \
  --control-plane-endpoints-public-endpoint-allowed-cidrs <allowed_CIDR_blocks> \
  --control-plane-version 1.35 \
  --control-plane-subnet-id <subnet_ID> \
  --control-plane-etcd-cluster-size <number_of_etcd_stores>
```)ex"},
      {.method = "Update",
       .example = R"ex(**Enable control plane audit logs**
```
tarvix mk8s cluster update --id <cluster_ID> --control-plane-audit-logs
```

**Update cluster labels, endpoints, and etcd size**
```
tarvix mk8s cluster update \
  --id $K8S_CLUSTER_ID \
  --labels <key1=value1,key2=value2,...> \
  --control-plane-endpoints-public-endpoint=<true|false> \
  --control-plane-endpoints-public-endpoint-allowed-cidrs <allowed_CIDR_blocks> \
  --control-plane-etcd-cluster-size <number_of_etcd_stores>
```

**Update the Kubernetes version**
```
tarvix mk8s cluster update \
  --id <cluster_ID> \
  --control-plane-version <major.minor>
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete a cluster by ID**
```
tarvix mk8s cluster delete --id $K8S_CLUSTER_ID
```

**Delete a cluster by name**
```
tarvix mk8s cluster delete --id \
  $(tarvix mk8s cluster get-by-name \
  --name nccl --format json | jq -r '.metadata.id')
```)ex"},
  };
  // These commands have no method in the service, so each is given by the function that builds it.
  t.extraChildren = {
      {.build = ::tarvix::mk8s::GetCredentials},
      {.build = ::tarvix::mk8s::GetToken},
      {.build = ::tarvix::mk8s::DescribeCluster},
  };
  return t;
}

}  // namespace tarvix::api::mk8s::v1
