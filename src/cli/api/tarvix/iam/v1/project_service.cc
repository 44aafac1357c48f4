/*
 * Builds the table that ties ProjectService to the project group, with an example for Get.
 */
#include "cli/api/tarvix/iam/v1/tables.h"

namespace tarvix::api::iam::v1 {

engine::ServiceTable ProjectService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.ProjectService";
  t.use = "project";
  t.helpOrder = engine::HelpOrder::kDeclared;
  // The example's first command supplies the project ID for the second, which picks out one field
  // with jsonpath.
  t.methods = {
      {.method = "Get",
       .example = R"ex(**Save the parent tenant ID of the current project**
```
export PROJECT_ID=$(tarvix config get parent-id)
export TENANT_ID=$(tarvix iam project get $PROJECT_ID --format jsonpath='{.metadata.parent_id}')
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::iam::v1
