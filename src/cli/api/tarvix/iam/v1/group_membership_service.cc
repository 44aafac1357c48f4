/*
 * Builds the table that ties GroupMembershipService to the group-membership group, with examples
 * for Create and ListMembers.
 */
#include "cli/api/tarvix/iam/v1/tables.h"

namespace tarvix::api::iam::v1 {

engine::ServiceTable GroupMembershipService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.GroupMembershipService";
  t.use = "group-membership";
  t.helpOrder = engine::HelpOrder::kDeclared;
  // The parent is the group in both examples. In the second, grep prints nothing and exits with 1
  // when no output line contains the ID.
  t.methods = {
      {.method = "Create",
       .example = R"ex(**Add a service account to a group**
```
tarvix iam group-membership create \
  --parent-id $GROUP_ID \
  --member-id $SA_ID
```)ex"},
      {.method = "ListMembers",
       .example = R"ex(**Find a service account in a group**
```
tarvix iam group-membership list-members \
  --parent-id $GROUP_ID | grep "$SA_ID"
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::iam::v1
