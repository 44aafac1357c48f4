/*
 * Builds the table for the payload service, whose one method entry pairs Get with a worked command
 * example, and returns it by value.
 */
#include "cli/api/tarvix/vaultcrate/v1/tables.h"

namespace tarvix::api::vaultcrate::v1 {

engine::ServiceTable PayloadService() {
  engine::ServiceTable t;
  t.service = "tarvix.vaultcrate.v1.PayloadService";
  t.use = "payload";
  t.methods = {
      {.method = "Get",
       .example = R"ex(**Get a secret version payload**
```
tarvix vaultcrate payload get --secret-id vcsec-*** --version-id vcsecver-***
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::vaultcrate::v1
