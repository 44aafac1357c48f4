/*
 * Builds the command table of the symmetric key service: a call fills a fresh engine::ServiceTable
 * with the service's full proto name, its command word and an example text for each of six
 * methods. It keeps no state, so callers get separate tables that they own.
 */
#include "cli/api/tarvix/kms/v1/tables.h"

namespace tarvix::api::kms::v1 {

engine::ServiceTable SymmetricKeyService() {
  engine::ServiceTable t;
  t.service = "tarvix.kms.v1.SymmetricKeyService";
  t.use = "symmetric-key";
  // The example texts are raw strings, so their line breaks, quotes and backslashes are data and
  // reach the table as written. Only )ex" ends a string, which lets the shell text use plain
  // quotes and $( ) without escapes.
  t.methods = {
      {.method = "Create",
       .example = R"ex(**Create a rotating symmetric key**
```
tarvix kms symmetric-key create \
   --name <key_name> \
   --description "<key_description>" \
   --algorithm aes_256 \
   --rotation-period <period>
```

**Create a symmetric key and save its ID**
```
export KEY_ID=$(tarvix kms symmetric-key create \
  --name my-symmetric-key \
  --algorithm aes_256 \
  --format jsonpath='{.metadata.id}')
```)ex"},
      {.method = "Update",
       .example = R"ex(**Update a symmetric key and its rotation period**
```
tarvix kms symmetric-key update \
   --id <symmetric_key_ID> \
   --name <new_key_name> \
   --description "<new_key_description>" \
   --rotation-period <new_period>
```)ex"},
      {.method = "Rotate",
       .example = R"ex(**Rotate a symmetric key**
```
tarvix kms symmetric-key rotate <key_ID>
```)ex"},
      {.method = "List",
       .example = R"ex(**List symmetric keys**
```
tarvix kms symmetric-key list
```

**List symmetric keys including those scheduled for deletion**
```
tarvix kms symmetric-key list --show-scheduled-for-deletion
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete a symmetric key**
```
tarvix kms symmetric-key delete --id kmssymkey-e0***
```)ex"},
      {.method = "Undelete",
       .example = R"ex(**Restore and rename a symmetric key**
```
tarvix kms symmetric-key undelete --id kmssymkey-e0*** --name <new_key_name>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::kms::v1
