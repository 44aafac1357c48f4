/*
 * Builds the table for the v1 static-key command, with help examples for issuing, listing,
 * reading, deleting and revoking a key. Revoke also sets printsOperation, which the other entries
 * leave at its default.
 */
#include "cli/api/tarvix/iam/v1/tables.h"

namespace tarvix::api::iam::v1 {

engine::ServiceTable StaticKeyService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.StaticKeyService";
  t.use = "static-key";
  t.helpOrder = engine::HelpOrder::kDeclared;
  // This is not the full set of commands: static-key find runs without an entry here. Designated
  // initializers must follow the field order of the struct, so printsOperation has to stay after
  // example.
  t.methods = {
      {.method = "Issue",
       .example = R"ex(**Issue an expiring static key for a service**
```
tarvix iam static-key issue \
  --account-service-account-id=<service_account_ID> \
  --service=<CONTAINER_REGISTRY|OBSERVABILITY> \
  --expires-at=<date_in_ISO_8601_format>
```

**Issue a named static key**
```
tarvix iam static-key issue \
  --name <name_for_the_key> \
  --account-service-account-id <service_account_ID> \
  --service observability
```)ex"},
      {.method = "List",
       .example = R"ex(**List static keys**
```
tarvix iam static-key list
```)ex"},
      {.method = "Get",
       .example = R"ex(**Get a static key**
```
tarvix iam static-key get --id=<static_key_ID>
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete a static key**
```
tarvix iam static-key delete --id=<static_key_ID>
```)ex"},
      // Revoking withdraws the key the token names: the finished operation is
      // the result, as for a deletion.
      {.method = "Revoke",
       .example = R"ex(**Revoke a static key**
```
tarvix iam static-key revoke --token=<static_key_token>
```)ex",
       .printsOperation = true},
  };
  return t;
}

}  // namespace tarvix::api::iam::v1
