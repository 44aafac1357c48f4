/*
 * Builds the table for the v2 tenant command, whose one entry shows Update renaming a tenant
 * through --name-prefix.
 */
#include "cli/api/tarvix/iam/v2/tables.h"

namespace tarvix::api::iam::v2 {

engine::ServiceTable TenantService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v2.TenantService";
  t.use = "tenant";
  // The raw string keeps its line breaks and spaces, so indenting it to match the code would
  // change the example text.
  t.methods = {
      {.method = "Update",
       .example = R"ex(**Rename a tenant**
```
tarvix iam v2 tenant update --id <tenant_ID> \
  --name-prefix <new_tenant_name>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::iam::v2
