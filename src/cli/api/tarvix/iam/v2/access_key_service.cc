/*
 * Builds the table for the v2 access-key command, with help examples for Create and Get. They
 * chain: Create stores the new key's ID in ACCESS_KEY_ID, and both Get examples read that
 * variable.
 */
#include "cli/api/tarvix/iam/v2/tables.h"

namespace tarvix::api::iam::v2 {

engine::ServiceTable AccessKeyService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v2.AccessKeyService";
  t.use = "access-key";
  // The --id flag of Get takes the value from metadata.id, not the separate
  // status.aws_access_key_id that Get returns.
  t.methods = {
      {.method = "Create",
       .example = R"ex(**Create an access key and save its ID**
```
export ACCESS_KEY_ID=$(tarvix iam v2 access-key create \
  --account-service-account-id $SA_ID \
  --expires-at <optional_expiration_date> \
  --description 'AWS CLI key' \
  --format json | jq -r '.metadata.id')
```)ex"},
      {.method = "Get",
       .example = R"ex(**Save an access key secret**
```
export SECRET_ACCESS_KEY=$(tarvix iam v2 access-key get \
  --id $ACCESS_KEY_ID \
  --format json | jq -r '.status.secret')
```

**Save an AWS access key ID**
```
export ACCESS_KEY_AWS_ID=$(tarvix iam v2 access-key get \
  --id $ACCESS_KEY_ID \
  --format json | jq -r '.status.aws_access_key_id')
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::iam::v2
