// The per-service tables of iam v2.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::iam::v2 {

engine::ServiceTable AccessKeyService();
engine::ServiceTable ProjectService();
engine::ServiceTable TenantService();

}  // namespace tarvix::generated::iam::v2
