/*
 * Builds the table for the asymmetric-crypto command group: the full service name, the group's
 * word and help examples for three methods. The kms area's Register collects it with the other kms
 * tables.
 */
#include "cli/api/tarvix/kms/v1/tables.h"

namespace tarvix::api::kms::v1 {

engine::ServiceTable AsymmetricCryptoService() {
  engine::ServiceTable t;
  t.service = "tarvix.kms.v1.AsymmetricCryptoService";
  t.use = "asymmetric-crypto";
  // The examples are raw strings because a plain literal would treat a backslash at the end of a
  // line as a continuation and lose the shell's own line breaks.
  t.methods = {
      {.method = "SignHash",
       .example = R"ex(**Sign a hash**
```
tarvix kms asymmetric-crypto sign-hash \
  --key-id <key_ID> \
  --hash <hash>
```

**Sign a hash and save the signature to a file**
```
tarvix kms asymmetric-crypto sign-hash \
  --key-id "$KEY_ID" \
  --hash "$HASH_B64" \
  --format jsonpath='{.signature}' > signature.b64
```)ex"},
      {.method = "GetPublicKey",
       .example = R"ex(**Get an asymmetric public key**
```
tarvix kms asymmetric-crypto get-public-key \
  --key-id <key_ID>
```

**Save an asymmetric public key to a file**
```
tarvix kms asymmetric-crypto get-public-key \
  --key-id "$KEY_ID" \
  --format jsonpath='{.public_key}' > public_key.pem
```)ex"},
      {.method = "Decrypt",
       .example = R"ex(**Decrypt ciphertext with an asymmetric key**
```
tarvix kms asymmetric-crypto decrypt \
  --key-id <key_ID> \
  --ciphertext <ciphertext>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::kms::v1
