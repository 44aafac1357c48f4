/*
 * Builds two separate tables: one for tenant-user-account, which has no method entries, and one
 * for the variant with attributes, whose List example finds an account ID by email.
 */
#include "cli/api/tarvix/iam/v1/tables.h"

namespace tarvix::api::iam::v1 {

engine::ServiceTable TenantUserAccountService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.TenantUserAccountService";
  t.use = "tenant-user-account";
  t.helpOrder = engine::HelpOrder::kDeclared;
  return t;
}

engine::ServiceTable TenantUserAccountWithAttributesService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.TenantUserAccountWithAttributesService";
  t.use = "tenant-user-account-with-attributes";
  t.helpOrder = engine::HelpOrder::kDeclared;
  // Passing the email through --arg keeps quotes in it from breaking the jq filter. Two matching
  // accounts would put two IDs in USER_ID, and no match leaves it empty.
  t.methods = {
      {.method = "List",
       .example = R"ex(**Save a user account ID by email**
```
export USER_ID=$(tarvix iam tenant-user-account-with-attributes list \
  --parent-id $TENANT_ID --all \
  --format json | jq -r --arg user_email "$USER_EMAIL" \
  '.items[] | select(.attributes.email == $user_email)
  | .tenant_user_account.metadata.id')
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::iam::v1
