// The per-service tables of vpc v1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::vpc::v1 {

// These names recur in the v1alpha1 namespace, so a caller that includes both headers must qualify
// them. Register in vpc.cc calls all nine.
engine::ServiceTable AllocationService();
engine::ServiceTable NetworkService();
engine::ServiceTable PoolService();
engine::ServiceTable RouteService();
engine::ServiceTable RouteTableService();
engine::ServiceTable SecurityGroupService();
engine::ServiceTable SecurityRuleService();
engine::ServiceTable SubnetService();
engine::ServiceTable TargetGroupService();

}  // namespace tarvix::api::vpc::v1
