/*
 * Builds the table of the secret service: the full service name, the command word and a list that
 * ties method names to example commands in Markdown. The table is filled locally and handed back
 * by value, so each call gives a fresh copy.
 */
#include "cli/api/tarvix/vaultcrate/v1/tables.h"

namespace tarvix::api::vaultcrate::v1 {

engine::ServiceTable SecretService() {
  engine::ServiceTable t;
  t.service = "tarvix.vaultcrate.v1.SecretService";
  t.use = "secret";
  // The quoting in the Create examples matters. String values sit in single quotes, so the shell
  // leaves the JSON alone; binary values need double quotes for $(base64 ...) to run, hence the
  // escaped inner quotes.
  t.methods = {
      {.method = "Create",
       .example = R"ex(**Create a secret with string values**
```
tarvix vaultcrate secret create \
  --name "<secret_name>" \
  --description "<description>" \
  --secret-version-payload '[
    {"key": "<key_name>", "string_value": "<value>"},
    {"key": "<key_name>", "string_value": "<value>"},
    ...
  ]'
```

**Create a secret with binary values on Ubuntu**
```
tarvix vaultcrate secret create \
  --name "<secret_name>" \
  --description "<description>" \
  --secret-version-payload "[
    {\"key\": \"<key_name>\", \"binary_value\": \"$(base64 -w 0 <path/to/file>)\"},
    {\"key\": \"<key_name>\", \"binary_value\": \"$(base64 -w 0 <path/to/file>)\"},
    ...
  ]"
```

**Create a secret without a version**
```
tarvix vaultcrate secret create \
  --name "<secret_name>" \
  --description "<description>"
```)ex"},
      {.method = "Update",
       .example = R"ex(**Set the primary secret version**
```
tarvix vaultcrate secret update $SECRET_ID --primary-version-id <version_ID>
```)ex"},
      {.method = "List",
       .example = R"ex(**List secrets**
```
tarvix vaultcrate secret list
```

**List secrets including those scheduled for deletion**
```
tarvix vaultcrate secret list --show-scheduled-for-deletion
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete a secret**
```
tarvix vaultcrate secret delete <secret_ID>
```)ex"},
      {.method = "Undelete",
       .example = R"ex(**Restore a secret**
```
tarvix vaultcrate secret undelete --id <secret_ID>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::vaultcrate::v1
