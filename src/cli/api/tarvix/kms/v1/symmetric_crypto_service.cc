/*
 * Builds the table for the symmetric-crypto command group: the full service name, the group's word
 * and help examples for encrypting, decrypting and generating data keys. The table is returned by
 * value for the kms area's Register.
 */
#include "cli/api/tarvix/kms/v1/tables.h"

namespace tarvix::api::kms::v1 {

engine::ServiceTable SymmetricCryptoService() {
  engine::ServiceTable t;
  t.service = "tarvix.kms.v1.SymmetricCryptoService";
  t.use = "symmetric-crypto";
  // Encrypt alone also sets madeFrom, here to the name of its plaintext field. Designated
  // initializers must follow the order in which the struct declares its members, so madeFrom has
  // to stay after example.
  t.methods = {
      {.method = "Encrypt",
       .example = R"ex(**Encrypt plaintext with additional authenticated data**
```
tarvix kms symmetric-crypto encrypt \
  --key-id <key_ID> \
  --plaintext <plaintext_Base64> \
  --aad-context <AAD_context_Base64>
```

**Encrypt plaintext with a symmetric key**
```
tarvix kms symmetric-crypto encrypt \
  --key-id "$KEY_ID" \
  --plaintext SGVsbG8gd29ybGQ=
```)ex",
       .madeFrom = "plaintext"},
      {.method = "Decrypt",
       .example = R"ex(**Decrypt ciphertext with a symmetric key**
```
tarvix kms symmetric-crypto decrypt \
  --key-id "$KEY_ID" \
  --ciphertext <ciphertext>
```

**Decrypt ciphertext with additional authenticated data**
```
tarvix kms symmetric-crypto decrypt \
  --key-id <key_ID> \
  --ciphertext <ciphertext> \
  --aad-context <AAD_context_Base64>
```)ex"},
      {.method = "GenerateDataKey",
       .example = R"ex(**Generate a data key**
```
tarvix kms symmetric-crypto generate-data-key \
  --key-id <key_ID> \
  --data-key-spec aes_256 \
  --aad-context <AAD_context_Base64>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::kms::v1
