// The per-service tables of mk8s v1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::mk8s::v1 {

engine::ServiceTable ClusterService();
engine::ServiceTable NodeGroupService();
engine::ServiceTable NodeImageVersionService();

}  // namespace tarvix::api::mk8s::v1
