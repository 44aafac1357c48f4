#include "cli/generated/tarvix/iam/iam.h"

#include "cli/generated/engine/register.h"
#include "cli/generated/tarvix/iam/v1/tables.h"

namespace tarvix::generated::iam {

void Register() {
  // In the order of the services' schema files; the other v1 services join
  // in the same order.
  engine::AttachVersion({"iam",
                         "v1",
                         {v1::GroupMembershipService(), v1::GroupService(), v1::InvitationService(),
                          v1::ProfileService(), v1::ProjectService(), v1::TenantService(),
                          v1::TenantUserAccountService(), v1::TenantUserAccountWithAttributesService()}});
}

}  // namespace tarvix::generated::iam
