// The per-service tables of vpc v1alpha1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::vpc::v1alpha1 {

engine::ServiceTable AllocationService();
engine::ServiceTable NetworkService();
engine::ServiceTable PoolService();
engine::ServiceTable ScopeService();
engine::ServiceTable SubnetService();

}  // namespace tarvix::api::vpc::v1alpha1
