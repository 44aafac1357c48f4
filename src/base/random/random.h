// Random values from the operating system's generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/errors/errors.h"

namespace tarvix::random {

// Fills buf with n bytes fit for secrets (keys, nonces, identifiers).
Error FillSecureRandom(void* buf, size_t n);
// n such bytes as a string.
Result<std::string> SecureRandomBytes(size_t n);

// A random number for names and jitter, not for secrets. It never fails: if
// the system generator is unavailable it falls back to a mix of the clock,
// the process ID and a counter.
uint32_t RandomUint32();

// A random (version 4) UUID in its canonical lower-case text form,
// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".
Result<std::string> NewUUIDv4();

}  // namespace tarvix::random
