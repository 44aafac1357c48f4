// What `iam auth-public-key generate` writes: the service-account
// credentials document that profiles sign in with, or the private key's
// PEM alone.
#pragma once

#include <memory>
#include <string>

#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/custom/iam/keypair.h"

namespace tarvix::cli::keyoutput {

inline constexpr const char* kServiceAccountJSON = "service-account-json";
inline constexpr const char* kPEM = "pem";

class Formatter {
 public:
  virtual ~Formatter() = default;
  virtual Result<std::string> Format(const std::string& serviceAccountID, const std::string& publicKeyID,
                                     const keypair::PrivateKey& privateKey) const = 0;
};

class Writer {
 public:
  virtual ~Writer() = default;
  virtual Error Write(const std::string& serviceAccountID, const std::string& publicKeyID,
                      const keypair::PrivateKey& privateKey) = 0;
};

// Formats and writes the result to out in one write.
Error writeFormatted(io::Writer* out, const Formatter* formatter, const std::string& serviceAccountID,
                     const std::string& publicKeyID, const keypair::PrivateKey& privateKey);

// The private key's PEM text as it stands.
class PEM : public Formatter, public Writer {
 public:
  explicit PEM(std::shared_ptr<io::Writer> out) : out_(std::move(out)) {}
  Result<std::string> Format(const std::string& serviceAccountID, const std::string& publicKeyID,
                             const keypair::PrivateKey& privateKey) const override;
  Error Write(const std::string& serviceAccountID, const std::string& publicKeyID,
              const keypair::PrivateKey& privateKey) override;

 private:
  std::shared_ptr<io::Writer> out_;
};

// The credentials document: compact JSON, no line break at the end.
class ServiceAccountCredentials : public Formatter, public Writer {
 public:
  ServiceAccountCredentials(std::shared_ptr<io::Writer> out, bool suppressTypeOutput)
      : out_(std::move(out)), suppressTypeOutput_(suppressTypeOutput) {}
  Result<std::string> Format(const std::string& serviceAccountID, const std::string& publicKeyID,
                             const keypair::PrivateKey& privateKey) const override;
  Error Write(const std::string& serviceAccountID, const std::string& publicKeyID,
              const keypair::PrivateKey& privateKey) override;

 private:
  std::shared_ptr<io::Writer> out_;
  bool suppressTypeOutput_;
};

// The writer of a format name (compared exactly); "unknown output format:
// <name>" for any other.
Result<std::unique_ptr<Writer>> NewWriter(const std::string& format, std::shared_ptr<io::Writer> out);

}  // namespace tarvix::cli::keyoutput
