/*
 * Builds the table for the v1 service-account command: the full service name, the command word and
 * a help example for each listed method. The function keeps no state, so each call returns a fresh
 * table. The Create, GetByName and List examples leave an ID in SA_ID, which the Delete example
 * then uses.
 */
#include "cli/api/tarvix/iam/v1/tables.h"

namespace tarvix::api::iam::v1 {

engine::ServiceTable ServiceAccountService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.ServiceAccountService";
  t.use = "service-account";
  t.helpOrder = engine::HelpOrder::kDeclared;
  // If the list is empty, .items[0].metadata.id is null and jq -r prints that word, so SA_ID holds
  // the text null instead of being empty.
  t.methods = {
      {.method = "Create",
       .example = R"ex(**Create a service account and save its ID**
```
export SA_ID=$(tarvix iam service-account create \
  --name <service_account_name> \
  --format json | jq -r '.metadata.id')
```)ex"},
      {.method = "GetByName",
       .example = R"ex(**Save a service account ID by name**
```
export SA_ID=$(tarvix iam service-account get-by-name \
  --name <service_account_name> \
  --format json | jq -r '.metadata.id')
```)ex"},
      {.method = "List",
       .example = R"ex(**List service accounts**
```
tarvix iam service-account list
```

**Save a service account ID**
```
export SA_ID=$(tarvix iam service-account list \
  --format json \
  | jq -r ".items[0].metadata.id")
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete a service account**
```
tarvix iam service-account delete --id $SA_ID
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::iam::v1
