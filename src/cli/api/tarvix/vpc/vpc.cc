/*
 * Attaches two versions of the networking services to one area command, building every table
 * afresh on each call. The order of the two calls matters.
 */
#include "cli/api/tarvix/vpc/vpc.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/vpc/v1/tables.h"
#include "cli/api/tarvix/vpc/v1alpha1/tables.h"

namespace tarvix::api::vpc {

void Register(command::Command& area) {
  // v1 first: the v1alpha1 group attaches after it.
  engine::AttachVersion(area, {"vpc",
                         "v1",
                         {v1::AllocationService(), v1::NetworkService(), v1::PoolService(), v1::RouteService(),
                          v1::RouteTableService(), v1::SecurityGroupService(), v1::SecurityRuleService(),
                          v1::SubnetService(), v1::TargetGroupService()}});
  // Allocation, network, pool and subnet exist in both versions, so the namespace prefix decides
  // which table is attached.
  engine::AttachVersion(area, {"vpc",
                         "v1alpha1",
                         {v1alpha1::AllocationService(), v1alpha1::NetworkService(), v1alpha1::PoolService(),
                          v1alpha1::ScopeService(), v1alpha1::SubnetService()}});
}

}  // namespace tarvix::api::vpc
