// RSA key pairs made on this machine for service-account credentials: the
// private key as PKCS #8 PEM, the public key as SubjectPublicKeyInfo PEM.
#pragma once

#include <string>

#include "base/errors/errors.h"

namespace tarvix::cli::keypair {

// The PEM text of a key.
class PEMKey {
 public:
  explicit PEMKey(std::string keyData) : keyData_(std::move(keyData)) {}
  const std::string& Bytes() const { return keyData_; }
  const std::string& String() const { return keyData_; }

 private:
  std::string keyData_;
};

class PrivateKey : public PEMKey {
  using PEMKey::PEMKey;
};
class PublicKey : public PEMKey {
  using PEMKey::PEMKey;
};

struct KeyPair {
  PrivateKey privateKey;
  PublicKey publicKey;
};

// A new RSA key of the given size from the system's secure random source.
Result<KeyPair> generateRSA(int bits);

}  // namespace tarvix::cli::keypair
