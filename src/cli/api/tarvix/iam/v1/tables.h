// The per-service tables of iam v1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::iam::v1 {

// The v2 namespace declares a function of this name too, as it does for ProjectService and
// TenantService. A definition must sit in the matching namespace, or the call fails to link.
engine::ServiceTable AccessKeyService();
engine::ServiceTable AccessPermitService();
engine::ServiceTable AuthPublicKeyService();
engine::ServiceTable FederatedCredentialsService();
engine::ServiceTable FederationCertificateService();
engine::ServiceTable FederationService();
engine::ServiceTable FederationUserService();
engine::ServiceTable GroupMembershipService();
engine::ServiceTable GroupService();
engine::ServiceTable InvitationService();
engine::ServiceTable ProfileService();
engine::ServiceTable ProjectService();
engine::ServiceTable ServiceAccountService();
engine::ServiceTable SessionManagementService();
engine::ServiceTable StaticKeyService();
engine::ServiceTable TenantService();
engine::ServiceTable TenantUserAccountService();
// Defined beside TenantUserAccountService in tenant_user_account_service.cc, not in a source file
// of its own.
engine::ServiceTable TenantUserAccountWithAttributesService();
engine::ServiceTable TokenExchangeService();

}  // namespace tarvix::api::iam::v1
