/*
 * Makes the random texts of a sign-in and derives the PKCE challenge from a verifier. The
 * challenge depends on the verifier alone, so it can be recomputed at any time.
 */
#include "sdk/auth/federation/pkce.h"

#include <openssl/sha.h>

#include "base/random/random.h"
#include "sdk/auth/encoding/base64url.h"

namespace tarvix::federation {
namespace {
constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~";
constexpr size_t kLength = 32;
}  // namespace

Result<std::string> GenerateRandomString() {
  // Bytes at or above the largest multiple of 66 are dropped, so every
  // character is equally likely.
  constexpr unsigned kLimit = 256 - 256 % kAlphabet.size();
  std::string out;
  while (out.size() < kLength) {
    // About 77% of bytes pass the limit, so 64 nearly always yield the 32 needed; if not, the loop
    // draws another batch.
    auto bytes = random::SecureRandomBytes(64);
    // A failure discards what was gathered so far, so a short text is never returned.
    if (!bytes.ok()) return bytes.error();
    for (unsigned char b : *bytes) {
      if (b >= kLimit) continue;
      out += kAlphabet[b % kAlphabet.size()];
      if (out.size() == kLength) break;
    }
  }
  return out;
}

std::string PKCECode::Challenge() const {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return auth::Base64URL(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

}  // namespace tarvix::federation
