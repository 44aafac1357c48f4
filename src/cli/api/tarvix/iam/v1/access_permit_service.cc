/*
 * Builds the table that ties AccessPermitService to the access-permit group and supplies examples
 * for Create, List and Delete.
 */
#include "cli/api/tarvix/iam/v1/tables.h"

namespace tarvix::api::iam::v1 {

engine::ServiceTable AccessPermitService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.AccessPermitService";
  t.use = "access-permit";
  t.helpOrder = engine::HelpOrder::kDeclared;
  // In these examples a permit's parent is the group that receives the role, and --resource-id
  // names what the role applies to. Each create call grants one role on one resource, so the last
  // Create example needs two: viewer on the tenant and editor on the secret. The group ID is saved
  // from .metadata.id first, since both calls use it.
  t.methods = {
      {.method = "Create",
       .example = R"ex(**Grant a role on a resource to a group**
```
tarvix iam access-permit create \
  --parent-id <group_ID> \
  --resource-id <resource_ID> \
  --role <auditor|viewer|editor|admin|dsr.admin|...>
```

**Grant a new group access to a project**
```
export PROJECT_EDITOR_GROUP_ID=$(tarvix iam group create \
  --parent-id <project_ID> \
  --name my-project-editors \
  --format json \
  | jq -r ".metadata.id")

tarvix iam access-permit create \
  --parent-id $PROJECT_EDITOR_GROUP_ID \
  --resource-id <project_ID> \
  --role editor
```

**Grant a group different roles on a tenant and a secret**
```
export SECRET_EDITOR_GROUP_ID=$(tarvix iam group create \
  --parent-id <tenant_ID> \
  --name my-secret-editors \
  --format json \
  | jq -r ".metadata.id")

tarvix iam access-permit create \
  --parent-id $SECRET_EDITOR_GROUP_ID \
  --resource-id <tenant_ID> \
  --role viewer

tarvix iam access-permit create \
  --parent-id $SECRET_EDITOR_GROUP_ID \
  --resource-id <secret_ID> \
  --role editor
```)ex"},
      {.method = "List",
       .example = R"ex(**List access permits by group**
```
tarvix iam access-permit list --parent-id <group_ID>
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete an access permit**
```
tarvix iam access-permit delete --id <access_permit_ID>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::iam::v1
