#include "cli/custom/iam/key_output.h"

#include "sdk/auth/exchange/service_account.h"

namespace tarvix::cli::keyoutput {

Error writeFormatted(io::Writer* out, const Formatter* formatter, const std::string& serviceAccountID,
                     const std::string& publicKeyID, const keypair::PrivateKey& privateKey) {
  if (out == nullptr) return errors::New("output writer not set");
  if (formatter == nullptr) return errors::New("output formatter not set");
  auto text = formatter->Format(serviceAccountID, publicKeyID, privateKey);
  if (!text.ok()) return text.error();
  return out->Write(*text);
}

Error FormatWriter::Write(const std::string& serviceAccountID, const std::string& publicKeyID,
                          const keypair::PrivateKey& privateKey) {
  return writeFormatted(out_.get(), this, serviceAccountID, publicKeyID, privateKey);
}

Result<std::string> PEM::Format(const std::string&, const std::string&, const keypair::PrivateKey& privateKey) const {
  return privateKey.String();
}

Result<std::string> ServiceAccountCredentials::Format(const std::string& serviceAccountID,
                                                      const std::string& publicKeyID,
                                                      const keypair::PrivateKey& privateKey) const {
  auth::SubjectCredentials creds;
  creds.Type = "JWT";
  creds.Alg = "RS256";
  creds.PrivateKey = privateKey.String();
  creds.KeyID = publicKeyID;
  creds.Issuer = serviceAccountID;
  creds.Subject = serviceAccountID;
  return auth::MarshalServiceAccountCredentials(creds, suppressTypeOutput_);
}

Result<std::unique_ptr<Writer>> NewWriter(const std::string& format, std::shared_ptr<io::Writer> out) {
  if (format == kPEM) return std::unique_ptr<Writer>(std::make_unique<PEM>(std::move(out)));
  if (format == kServiceAccountJSON) {
    return std::unique_ptr<Writer>(std::make_unique<ServiceAccountCredentials>(std::move(out), false));
  }
  return errors::New("unknown output format: " + format);
}

}  // namespace tarvix::cli::keyoutput
