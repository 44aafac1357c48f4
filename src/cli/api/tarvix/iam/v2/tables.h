// The per-service tables of iam v2.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::iam::v2 {

engine::ServiceTable AccessKeyService();
engine::ServiceTable ProjectService();
engine::ServiceTable TenantService();

}  // namespace tarvix::api::iam::v2
