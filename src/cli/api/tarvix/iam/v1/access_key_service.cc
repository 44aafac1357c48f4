/*
 * Builds the table that ties AccessKeyService to the access-key group and supplies the example for
 * Create.
 */
#include "cli/api/tarvix/iam/v1/tables.h"

namespace tarvix::api::iam::v1 {

engine::ServiceTable AccessKeyService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.AccessKeyService";
  t.use = "access-key";
  t.helpOrder = engine::HelpOrder::kDeclared;
  // The example's steps depend on each other: create yields resource_id, which get-by-id and
  // get-secret-once both take as --id to fetch the key's two halves.
  t.methods = {
      {.method = "Create",
       .example = R"ex(**Create an access key and save its credentials**
```
export ACCESS_KEY_ID=$(tarvix iam access-key create \
  --account-service-account-id $SA_ID \
  --description 'AWS CLI' \
  --format json | jq -r '.resource_id')
export ACCESS_KEY_AWS_ID=$(tarvix iam access-key get-by-id \
  --id $ACCESS_KEY_ID \
  --format json | jq -r '.status.aws_access_key_id')
export SECRET_ACCESS_KEY=$(tarvix iam access-key get-secret-once \
  --id $ACCESS_KEY_ID --format json \
  | jq -r '.secret')
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::iam::v1
