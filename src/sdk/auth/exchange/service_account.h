// Where a service account's RSA key and its two IDs come from: an inline
// PEM text, a PEM key file, or a service-account credentials file (JSON that
// carries the key and both IDs). The key is parsed once per process.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <condition_variable>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/auth/tokener/log_value.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace tarvix::auth {

// A parsed RSA private key, shared and freed with its last holder.
using PrivateKeyHandle = std::shared_ptr<EVP_PKEY>;

struct ServiceAccount {
  PrivateKeyHandle PrivateKey;
  std::string PublicKeyID;       // the assertion's kid
  std::string ServiceAccountID;  // the assertion's iss and sub

  LogGroup LogValue() const { return {{"service_account_id", ServiceAccountID}, {"public_key_id", PublicKeyID}}; }
};

class ServiceAccountReader {
 public:
  virtual ~ServiceAccountReader() = default;
  virtual Result<auth::ServiceAccount> ServiceAccount(const Context& ctx) = 0;
};

// The first PEM block of text (whatever its label) as a PKCS #1 RSA key or a
// PKCS #8 key holding an RSA key.
Result<PrivateKeyHandle> ParsePrivateKey(const std::string& pem);

// "~/" expanded to the home directory, then every symbolic link resolved
// (the path must exist); "~" alone fails with "invalid path '~'".
Result<std::string> sanitizePath(const std::string& path);

// The profile's inline private-key value.
class PrivateKeyParser : public ServiceAccountReader, public LogValuer {
 public:
  PrivateKeyParser(std::string privateKey, std::string publicKeyID, std::string serviceAccountID)
      : privateKey_(std::move(privateKey)),
        publicKeyID_(std::move(publicKeyID)),
        serviceAccountID_(std::move(serviceAccountID)) {}
  Result<auth::ServiceAccount> ServiceAccount(const Context& ctx) override;
  LogGroup LogValue() const override {
    return {{"type", "PrivateKeyParser"}, {"service_account_id", serviceAccountID_}, {"public_key_id", publicKeyID_}};
  }

 private:
  std::string privateKey_;
  std::string publicKeyID_;
  std::string serviceAccountID_;
};

// A PEM key file, read on every call.
class PrivateKeyFileParser : public ServiceAccountReader, public LogValuer {
 public:
  PrivateKeyFileParser(std::string privateKeyPath, std::string publicKeyID, std::string serviceAccountID)
      : privateKeyPath_(std::move(privateKeyPath)),
        publicKeyID_(std::move(publicKeyID)),
        serviceAccountID_(std::move(serviceAccountID)) {}
  Result<auth::ServiceAccount> ServiceAccount(const Context& ctx) override;
  LogGroup LogValue() const override {
    return {{"type", "PrivateKeyFileParser"},
            {"path", privateKeyPath_},
            {"service_account_id", serviceAccountID_},
            {"public_key_id", publicKeyID_}};
  }

 private:
  std::string privateKeyPath_;
  std::string publicKeyID_;
  std::string serviceAccountID_;
};

// The "subject-credentials" object of a service-account credentials file.
struct SubjectCredentials {
  std::string Type;  // "JWT" or empty
  std::string Alg;   // "RS256"
  std::string PrivateKey;
  std::string KeyID;
  std::string Issuer;
  std::string Subject;

  // Type, then algorithm, then issuer = subject; the first failing check
  // decides.
  tarvix::Error validate() const;
};

// The credentials document as the key-pair commands write it: compact JSON,
// members in order, type left out when suppressType; an error where a value
// is not UTF-8.
tarvix::Result<std::string> MarshalServiceAccountCredentials(const SubjectCredentials& creds, bool suppressType);

class ServiceAccountCredentialsFileParser : public ServiceAccountReader, public LogValuer {
 public:
  explicit ServiceAccountCredentialsFileParser(std::string credentialsPath)
      : credentialsPath_(std::move(credentialsPath)) {}
  // Reads and checks the file without parsing the key.
  Result<auth::SubjectCredentials> SubjectCredentials() const;
  Result<auth::ServiceAccount> ServiceAccount(const Context& ctx) override;
  LogGroup LogValue() const override {
    return {{"type", "ServiceAccountCredentialsFileParser"}, {"path", credentialsPath_}};
  }

 private:
  std::string credentialsPath_;
};

// Reads its source once; concurrent first calls share one read, and a failed
// read is tried again by the next call.
class CachedServiceAccount : public ServiceAccountReader, public LogValuer {
 public:
  explicit CachedServiceAccount(std::shared_ptr<ServiceAccountReader> reader) : reader_(std::move(reader)) {}
  Result<auth::ServiceAccount> ServiceAccount(const Context& ctx) override;
  LogGroup LogValue() const override;

 private:
  struct Flight;
  std::shared_ptr<ServiceAccountReader> reader_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<auth::ServiceAccount> cache_;
  std::shared_ptr<Flight> flight_;
};

}  // namespace tarvix::auth
