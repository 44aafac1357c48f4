/*
 * Builds the table that ties FederationService to the federation group and supplies examples for
 * creating, listing, updating, switching on or off, and deleting a federation.
 */
#include "cli/api/tarvix/iam/v1/tables.h"

namespace tarvix::api::iam::v1 {

engine::ServiceTable FederationService() {
  engine::ServiceTable t;
  t.service = "tarvix.iam.v1.FederationService";
  t.use = "federation";
  // The two Create examples use the same flags except for --user-account-auto-creation, which only
  // the SSO one sets. Update and Delete are shown with the federation's ID as a plain argument,
  // while Activate and Deactivate take it through --federation-id, so keep the two styles apart
  // when editing an example.
  t.methods = {
      {.method = "Create",
       .example = R"ex(**Create a federation for SSO setup**
```
tarvix iam federation create \
  --parent-id <tenant_ID> \
  --name <federation_name> \
  --user-account-auto-creation=true \
  --saml-settings-sso-url <Login_URL> \
  --saml-settings-idp-issuer <Identity_Provider_Identifier>
```

**Create a federation**
```
tarvix iam federation create \
  --name <federation_name> \
  --parent-id <tenant_ID> \
  --saml-settings-sso-url <URL_to_log_in> \
  --saml-settings-idp-issuer <application_identifier>
```)ex"},
      {.method = "List",
       .example = R"ex(**List federations**
```
tarvix iam federation list --parent-id <tenant_ID>
```)ex"},
      {.method = "Update",
       .example = R"ex(**Update a federation name and SAML settings**
```
tarvix iam federation update <federation_ID> \
  --name <new_federation_name> \
  --saml-settings-sso-url <URL_to_log_in> \
  --saml-settings-idp-issuer <application_identifier>
```)ex"},
      {.method = "Activate",
       .example = R"ex(**Activate a federation**
```
tarvix iam federation activate --federation-id <federation_ID>
```)ex"},
      {.method = "Deactivate",
       .example = R"ex(**Deactivate a federation**
```
tarvix iam federation deactivate --federation-id <federation_ID>
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete a federation**
```
tarvix iam federation delete <federation_ID>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::iam::v1
