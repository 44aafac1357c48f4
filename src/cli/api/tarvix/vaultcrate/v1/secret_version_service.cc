/*
 * Builds the table of the secret-version service, with examples for creating, listing, deleting
 * and restoring versions. Create is the one entry that also suppresses a flag, region. The table
 * is returned by value and holds no shared state.
 */
#include "cli/api/tarvix/vaultcrate/v1/tables.h"

namespace tarvix::api::vaultcrate::v1 {

engine::ServiceTable SecretVersionService() {
  engine::ServiceTable t;
  t.service = "tarvix.vaultcrate.v1.SecretVersionService";
  t.use = "secret-version";
  // Create has two examples because the base64 tools differ: macOS reads the file with -i, while
  // GNU base64 on Ubuntu needs -w 0 to stop it wrapping lines, as a raw line break is not valid
  // inside a JSON string.
  t.methods = {
      // A version's metadata carries no region of its own.
      {.method = "Create",
       .example = R"ex(**Create a secret version on macOS**
```
tarvix vaultcrate secret-version create \
  --parent-id <secret_ID> \
  --description "<description>" \
  --payload "[
    {\"key\": \"<key_name>\", \"string_value\": \"<value>\"},
    {\"key\": \"<key_name>\", \"binary_value\": \"$(base64 -i <path/to/file>)\"},
    ...
  ]"
```

**Create a secret version on Ubuntu**
```
tarvix vaultcrate secret-version create \
  --parent-id <secret_ID> \
  --description "<description>" \
  --payload "[
    {\"key\": \"<key_name>\", \"string_value\": \"<value>\"},
    {\"key\": \"<key_name>\", \"binary_value\": \"$(base64 -w 0 <path/to/file>)\"},
    ...
  ]"
```)ex",
       .suppressedFlags = {"region"}},
      {.method = "List",
       .example = R"ex(**List secret versions**
```
tarvix vaultcrate secret-version list --parent-id <secret_ID>
```

**List secret versions including those scheduled for deletion**
```
tarvix vaultcrate secret-version list --parent-id vcsec-*** --show-scheduled-for-deletion
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete a secret version**
```
tarvix vaultcrate secret-version delete <version_ID>
```)ex"},
      {.method = "Undelete",
       .example = R"ex(**Restore a secret version**
```
tarvix vaultcrate secret-version undelete --id <version_ID>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::vaultcrate::v1
