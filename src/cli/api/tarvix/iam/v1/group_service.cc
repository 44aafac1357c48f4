/*
 * Builds the table that ties GroupService to the group commands and supplies examples for Create,
 * GetByName, List and Delete.
 */
#include "cli/api/tarvix/iam/v1/tables.h"

namespace tarvix::api::iam::v1 {

engine::ServiceTable GroupService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.GroupService";
  t.use = "group";
  t.helpOrder = engine::HelpOrder::kDeclared;
  // The GetByName example passes a parent along with the name, either a tenant or a project. Its
  // jq -r prints the ID without JSON quotes, so the variable can be used directly.
  t.methods = {
      {.method = "Create",
       .example = R"ex(**Create a custom group**
```
tarvix iam group create \
  --parent-id <tenant_or_project_ID> \
  --name <custom_group_name>
```)ex"},
      {.method = "GetByName",
       .example = R"ex(**Save a group ID by name**
```
export GROUP_ID=$(tarvix iam group get-by-name \
  --name <group_name> \
  --parent-id <$TENANT_ID|$PROJECT_ID> \
  --format json \
  | jq -r ".metadata.id")
```)ex"},
      {.method = "List",
       .example = R"ex(**List groups in a tenant**
```
tarvix iam group list --parent-id <tenant_ID>
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete a group**
```
tarvix iam group delete --id <group_ID>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::iam::v1
