// RSA keys and JWT checks for tests of service-account credentials.
#pragma once

#include <map>
#include <string>

#include "base/errors/errors.h"

namespace tarvix::credfake {

struct KeyPair {
  std::string privatePKCS8;  // "PRIVATE KEY" PEM
  std::string privatePKCS1;  // "RSA PRIVATE KEY" PEM
  std::string publicPEM;     // "PUBLIC KEY" PEM
};

// A fresh RSA key (2048 bits unless told otherwise).
KeyPair GenerateRSAKey(int bits = 2048);
// A PKCS #8 PEM of a P-256 EC key.
std::string GenerateECKeyPKCS8();

std::string Base64URLDecode(const std::string& s);

struct DecodedJWT {
  std::string headerJSON;
  std::string claimsJSON;
  std::string signingInput;
  std::string signature;  // raw bytes
};
Result<DecodedJWT> DecodeJWT(const std::string& jwt);

// True when the RS256 signature of jwt verifies with the public key.
bool VerifyRS256(const std::string& jwt, const std::string& publicPEM);

// The base64url SHA-256 of text without padding (a PKCE challenge).
std::string S256(const std::string& text);

}  // namespace tarvix::credfake
