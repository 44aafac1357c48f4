// The per-service tables of mk8s v1alpha1.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::mk8s::v1alpha1 {

engine::ServiceTable ClusterService();
engine::ServiceTable NodeGroupService();

}  // namespace tarvix::generated::mk8s::v1alpha1
