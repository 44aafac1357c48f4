// PKCE (RFC 7636, method S256) and the random texts of a sign-in.
#pragma once

#include <string>

#include "base/errors/errors.h"

namespace tarvix::federation {

// 32 characters drawn uniformly from the 66 unreserved characters of
// RFC 3986, from a secure random source.
Result<std::string> GenerateRandomString();

// A code verifier.
struct PKCECode {
  std::string verifier;
  // base64url (no padding) of the SHA-256 of the verifier: 43 characters.
  std::string Challenge() const;
};

}  // namespace tarvix::federation
