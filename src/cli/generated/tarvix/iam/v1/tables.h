// The per-service tables of iam v1.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::iam::v1 {

// Each call returns its table by value, so the caller owns the result. Register in iam.cc lists
// the services in this same order.
engine::ServiceTable GroupMembershipService();
engine::ServiceTable GroupService();
engine::ServiceTable InvitationService();
engine::ServiceTable ProfileService();
engine::ServiceTable ProjectService();
engine::ServiceTable TenantService();
engine::ServiceTable TenantUserAccountService();
engine::ServiceTable TenantUserAccountWithAttributesService();

}  // namespace tarvix::generated::iam::v1
