/*
 * Builds the table that ties InvitationService to the invitation group, with examples for Create
 * and List.
 */
#include "cli/api/tarvix/iam/v1/tables.h"

namespace tarvix::api::iam::v1 {

engine::ServiceTable InvitationService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.InvitationService";
  t.use = "invitation";
  t.helpOrder = engine::HelpOrder::kDeclared;
  // Both examples use the tenant as the parent. Create gives the expiry as a duration, 24h, not a
  // date.
  t.methods = {
      {.method = "Create",
       .example = R"ex(**Invite a user to a tenant**
```
tarvix iam invitation create --parent-id <tenant_ID> --email <user_email> --expires-in 24h
```)ex"},
      {.method = "List",
       .example = R"ex(**List invitations**
```
tarvix iam invitation list --parent-id <tenant_ID>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::iam::v1
