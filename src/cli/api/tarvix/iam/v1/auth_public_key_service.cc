/*
 * Builds the table for the auth-public-key group: examples for two service methods, plus one
 * hand-written child command.
 */
#include "cli/custom/iam/auth_public_key_generate.h"
#include "cli/api/tarvix/iam/v1/tables.h"

namespace tarvix::api::iam::v1 {

engine::ServiceTable AuthPublicKeyService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.AuthPublicKeyService";
  t.use = "auth-public-key";
  t.helpOrder = engine::HelpOrder::kDeclared;
  // The ex delimiter is needed here: the examples contain "$(cat public.pem)", whose closing
  // parenthesis and quote would end a plain raw string.
  t.methods = {
      {.method = "Create",
       .example = R"ex(**Create an authentication public key**
```
tarvix iam auth-public-key create \
  --account-service-account-id $SA_ID \
  --data "$(cat public.pem)"
```

**Create an expiring authentication public key**
```
tarvix iam auth-public-key create \
  --account-service-account-id <service_account_ID> \
  --data "$(cat <path/to/public.pem>)" \
  --expires-at <date_and_time>
```)ex"},
      {.method = "ListByAccount",
       .example = R"ex(**List authentication public keys for a service account**
```
tarvix iam auth-public-key list-by-account \
  --account-service-account-id <service_account_ID> \
  --format json
```)ex"},
  };
  // Adds a command beside those of the service's methods. Its builder is handed over, not called
  // here.
  t.extraChildren = {{.build = cli::AuthPublicKeyGenerate}};
  return t;
}

}  // namespace tarvix::api::iam::v1
