// Real cryptography behind the fake cloud's KMS data plane, for the
// end-to-end tests of the crypto commands: what the commands print must
// round-trip through OpenSSL, not only through the fake.
#pragma once

#include "testing/fakecloud/fakecloud.h"

namespace tarvix::kmsfake {

// Answers the six methods of the symmetric and asymmetric crypto services.
// A key's material is made on its first use, by the algorithm of the key
// resource stored in the cloud under that ID; an ID the cloud does not hold
// is NOT_FOUND. Symmetric keys encrypt with AES-GCM (a random IV in front,
// the tag at the end, aad_context as additional data); asymmetric keys sign
// the given digest as it is (ECDSA, DER) or decrypt RSA-OAEP with SHA-256.
void Serve(fakecloud::FakeCloud& cloud);

}  // namespace tarvix::kmsfake
