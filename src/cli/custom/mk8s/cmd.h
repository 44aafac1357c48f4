// The hand-written commands of the managed Kubernetes service groups. Each
// is an extra child of the cluster and node-group tables of v1 and v1alpha1,
// built anew for every group; all of them call the v1 API, so that
// `mk8s v1 cluster get-token`, which kubeconfig exec plugins run, keeps
// working whichever version group a user reaches them through.
#pragma once

#include "cli/command/command.h"

namespace tarvix::mk8s {

// `get-credentials`, `get-token` and `describe` of a cluster group.
command::CommandPtr GetCredentials();
command::CommandPtr GetToken();
command::CommandPtr DescribeCluster();
// `describe` of a node-group group.
command::CommandPtr DescribeNodeGroup();

}  // namespace tarvix::mk8s
