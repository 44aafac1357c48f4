// A throw-away certificate authority and server certificate, made at test
// time, so that tests exercise real TLS verification against the fake cloud
// without any key material in the repository.
#pragma once

#include <string>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::fakecloud {

struct PKIOptions {
  // Names the server certificate is valid for (subjectAltName).
  std::vector<std::string> dnsNames = {"localhost"};
  std::vector<std::string> ipAddresses = {"127.0.0.1", "::1"};
  // The server certificate's common name; the first DNS name when empty,
  // else "tarvix fake cloud".
  std::string commonName;
};

// PEM texts. The CA's key is discarded once it has signed the server
// certificate.
struct TestPKI {
  std::string caCertPEM;
  std::string serverCertPEM;
  std::string serverKeyPEM;
};

// A new CA (P-256, valid from an hour ago for a day) and a server
// certificate signed by it for the given names.
Result<TestPKI> GenerateTestPKI(const PKIOptions& options = {});

}  // namespace tarvix::fakecloud
