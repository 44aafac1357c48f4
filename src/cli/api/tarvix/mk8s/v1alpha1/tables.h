// The per-service tables of mk8s v1alpha1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::mk8s::v1alpha1 {

engine::ServiceTable ClusterService();
engine::ServiceTable NodeGroupService();

}  // namespace tarvix::api::mk8s::v1alpha1
