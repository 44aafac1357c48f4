/*
 * Builds the table for the v1 tenant command, whose one entry gives List a help example.
 */
#include "cli/api/tarvix/iam/v1/tables.h"

namespace tarvix::api::iam::v1 {

engine::ServiceTable TenantService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.TenantService";
  t.use = "tenant";
  t.helpOrder = engine::HelpOrder::kDeclared;
  t.methods = {
      {.method = "List",
       .example = R"ex(**List tenants**
```
tarvix iam tenant list
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::iam::v1
