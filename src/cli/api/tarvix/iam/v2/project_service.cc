/*
 * Builds the table for the v2 project command, with help examples for creating a project, finding
 * it by name and deleting it.
 */
#include "cli/api/tarvix/iam/v2/tables.h"

namespace tarvix::api::iam::v2 {

engine::ServiceTable ProjectService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v2.ProjectService";
  t.use = "project";
  // The lookup by name passes the tenant as --parent-id, as creation does, while deletion takes
  // just the project's own ID.
  t.methods = {
      {.method = "Create",
       .example = R"ex(**Create a project**
```
tarvix iam v2 project create \
  --parent-id <tenant_ID> \
  --name <project_name> \
  --region <region_name>
```)ex"},
      {.method = "GetByName",
       .example = R"ex(**Get a project by name**
```
tarvix iam v2 project get-by-name --parent-id <tenant_ID> --name <project_name>
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete a project**
```
tarvix iam v2 project delete --id <project_ID>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::iam::v2
