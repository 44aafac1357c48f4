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

// A format that writes itself to its stream.
class FormatWriter : public Formatter, public Writer {
 public:
  explicit FormatWriter(std::shared_ptr<io::Writer> out) : out_(std::move(out)) {}
  Error Write(const std::string& serviceAccountID, const std::string& publicKeyID,
              const keypair::PrivateKey& privateKey) override;

 private:
  std::shared_ptr<io::Writer> out_;
};

// The private key's PEM text as it stands.
class PEM : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;
  Result<std::string> Format(const std::string& serviceAccountID, const std::string& publicKeyID,
                             const keypair::PrivateKey& privateKey) const override;
};

// The credentials document: compact JSON, no line break at the end.
class ServiceAccountCredentials : public FormatWriter {
 public:
  ServiceAccountCredentials(std::shared_ptr<io::Writer> out, bool suppressTypeOutput)
      : FormatWriter(std::move(out)), suppressTypeOutput_(suppressTypeOutput) {}
  Result<std::string> Format(const std::string& serviceAccountID, const std::string& publicKeyID,
                             const keypair::PrivateKey& privateKey) const override;

 private:
  bool suppressTypeOutput_;
};

// The writer of a format name (compared exactly); "unknown output format:
// <name>" for any other.
Result<std::unique_ptr<Writer>> NewWriter(const std::string& format, std::shared_ptr<io::Writer> out);

}  // namespace tarvix::cli::keyoutput
