/*
 * Builds the table for the asymmetric-key command group, with help examples for the calls that
 * create, change, list, delete and restore keys. It only fills in data and returns it by value.
 */
#include "cli/api/tarvix/kms/v1/tables.h"

namespace tarvix::api::kms::v1 {

engine::ServiceTable AsymmetricKeyService() {
  engine::ServiceTable t;
  t.service = "tarvix.kms.v1.AsymmetricKeyService";
  t.use = "asymmetric-key";
  // Entries use the service's method names, the examples the command's spelling. The examples are
  // plain text, so a renamed flag must be changed in them by hand. Create's second example keeps
  // just the ID, in the KEY_ID variable that the asymmetric-crypto examples use.
  t.methods = {
      {.method = "Create",
       .example = R"ex(**Create an asymmetric key**
```
tarvix kms asymmetric-key create \
   --name <key_name> \
   --description "<key_description>" \
   --algorithm <asymmetric_key_algorithm>
```

**Create an asymmetric key and save its ID**
```
export KEY_ID=$(tarvix kms asymmetric-key create \
   --name my-asymmetric-key \
   --algorithm ecdsa_nist_p256_sha_256 \
   --format jsonpath='{.metadata.id}')
```)ex"},
      {.method = "Update",
       .example = R"ex(**Rename and describe an asymmetric key**
```
tarvix kms asymmetric-key update \
   --id <asymmetric_key_ID> \
   --name <new_key_name> \
   --description "<new_key_description>"
```)ex"},
      {.method = "List",
       .example = R"ex(**List asymmetric keys**
```
tarvix kms asymmetric-key list
```

**List asymmetric keys including those scheduled for deletion**
```
tarvix kms asymmetric-key list --show-scheduled-for-deletion
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete an asymmetric key**
```
tarvix kms asymmetric-key delete --id kmsasymkey-e0***
```)ex"},
      {.method = "Undelete",
       .example = R"ex(**Restore and rename an asymmetric key**
```
tarvix kms asymmetric-key undelete --id kmsasymkey-e0*** --name <new_key_name>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::kms::v1
