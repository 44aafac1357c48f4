/*
 * Attaches the iam services to the area's command group in two steps, v1 and then v2, each a list
 * of service tables handed to engine::AttachVersion.
 */
#include "cli/api/tarvix/iam/iam.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/iam/v1/tables.h"
#include "cli/api/tarvix/iam/v2/tables.h"

namespace tarvix::api::iam {

// A service gets its commands here only if its table function is in one of the lists. Access keys,
// projects and tenants are in both, told apart by the v1 and v2 namespaces.
void Register(command::Command& area) {
  // In the order of the services' schema files.
  engine::AttachVersion(
      area,
      {"iam",
       "v1",
       {v1::AccessKeyService(), v1::AccessPermitService(), v1::AuthPublicKeyService(),
        v1::FederatedCredentialsService(), v1::FederationCertificateService(), v1::FederationService(),
        v1::FederationUserService(), v1::GroupMembershipService(), v1::GroupService(), v1::InvitationService(),
        v1::ProfileService(), v1::ProjectService(), v1::ServiceAccountService(), v1::SessionManagementService(),
        v1::StaticKeyService(), v1::TenantService(), v1::TenantUserAccountService(),
        v1::TenantUserAccountWithAttributesService(), v1::TokenExchangeService()}});
  // v2 after v1; its groups stay under v2.
  engine::AttachVersion(area, {"iam", "v2", {v2::AccessKeyService(), v2::ProjectService(), v2::TenantService()}});
}

}  // namespace tarvix::api::iam
