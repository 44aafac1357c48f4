// Verified TLS for API connections, trusting what gRPC trusts by default
// (the file GRPC_DEFAULT_SSL_ROOTS_FILE_PATH names, else the system bundle)
// without decoding every certificate of that file in every process.
//
// gRPC decodes the whole bundle (~145 certificates, ~1.3M instructions each)
// before the first handshake. Here the bundle is only split into its
// certificates and their subject names; a certificate is decoded when chain
// building asks for its subject. The chain is checked by OpenSSL as in the
// handshake (same store flags, purpose and security level), and the server
// name by the standard rule below on every path, once per connection: its
// calls all go to the host it was made to.
#pragma once

#include <openssl/ossl_typ.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"

namespace grpc {
class ChannelCredentials;
}

namespace tarvix::conn {

// An environment variable, or null when it is not set.
using EnvLookup = std::function<const char*(const char* name)>;

// The bundle files gRPC tries, in order, when no roots file is named.
const std::vector<std::string>& SystemRootBundles();

// The text of the file gRPC takes its default roots from, when that choice is
// one file read whole: the file GRPC_DEFAULT_SSL_ROOTS_FILE_PATH names,
// whatever the settings, else the first of bundles that reads. nullopt when
// no file is named and gRPC would go another way (a setting turns it to a
// directory or its own roots, no bundle reads): the caller then leaves it to
// gRPC. A named file that does not open or read, exceeds 32 MiB, or is a
// directory, FIFO or socket (which would crash or hold gRPC's reader) is an
// error naming the variable and why; a named device reads as no text, as
// gRPC, which sizes the file by seeking its end, finds none there.
Result<std::optional<std::string>> DefaultRootsText(const EnvLookup& env, const std::vector<std::string>& bundles);

// True when gRPC finds a root certificate in the text: its reader takes the
// certificates up to the first that does not read, and needs one.
bool HoldsCertificate(std::string_view pem);

// The first certificate gRPC's reader finds in the text, as a plain
// "CERTIFICATE" block; nullopt when it finds none.
std::optional<std::string> FirstCertificatePEM(std::string_view pem);

// The certificates of a roots file, each kept as DER with its subject name.
// Only the plain form is taken: "CERTIFICATE" blocks of canonical base64,
// each a well-formed certificate, with nothing but text lines between them.
// Anything else gives nullopt, and the caller leaves the file to gRPC, whose
// reader would treat it in its own way.
class RootIndex {
 public:
  static std::optional<RootIndex> Parse(std::string_view pem);
  RootIndex(RootIndex&&) noexcept;
  RootIndex& operator=(RootIndex&&) noexcept;
  ~RootIndex();

  size_t size() const;
  // The PEM text of the first certificate.
  std::string FirstPEM() const;
  // The certificates whose subject is name under OpenSSL's comparison,
  // decoded now or before; a certificate OpenSSL cannot decode is left out.
  // Safe to call from several threads.
  std::vector<X509*> Find(const X509_NAME* name);

 private:
  struct Entry;
  struct State;
  explicit RootIndex(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Whether a certificate names the server (the host part of target): a host
// name (a final dot dropped) by its DNS names, case aside, "*." standing for
// one whole first label, or by its common name when it has no DNS name; an
// address by its IP address entries only, byte for byte. Other kinds of
// entry, and names with a final dot, name nothing.
bool PeerNameMatches(X509* leaf, std::string_view target);

// Credentials that verify servers against exactly the certificates of roots
// and check their names as above; null when roots is not in the plain form.
std::shared_ptr<grpc::ChannelCredentials> RootIndexCredentials(std::string_view roots);

// Credentials that verify servers against gRPC's default roots, as gRPC
// finds them, and check their names as above. Given roots (PEM text), the
// handshake takes them for its roots instead, gRPC reads no roots of its
// own, and the verifier checks the chain against them as well.
std::shared_ptr<grpc::ChannelCredentials> GRPCRootsCredentials(const std::optional<std::string>& roots = std::nullopt);

// Verified TLS against gRPC's default roots: through a root index when they
// are one plain file and no cipher suites of one's own are set, else as
// GRPCRootsCredentials, given the text of a named roots file, so that gRPC
// never reads that file by its path. The roots file
// GRPC_DEFAULT_SSL_ROOTS_FILE_PATH names must hold a certificate: an error
// says so, as it does for the failures of DefaultRootsText.
Result<std::shared_ptr<grpc::ChannelCredentials>> DefaultRootsCredentials(const EnvLookup& env,
                                                                          const std::vector<std::string>& bundles);

// TLS that accepts any server certificate. The handshake still needs a root
// certificate: the first of the default roots as DefaultRootsText reads
// them, so that gRPC reads none by its path; a named roots file is refused
// as by DefaultRootsCredentials.
Result<std::shared_ptr<grpc::ChannelCredentials>> UnverifiedTLSCredentials(const EnvLookup& env,
                                                                           const std::vector<std::string>& bundles);

// DefaultRootsCredentials and UnverifiedTLSCredentials for this process's
// environment and the system's bundles, each made once per process; an
// error is a configuration error.
Result<std::shared_ptr<grpc::ChannelCredentials>> VerifiedTLSCredentials();
Result<std::shared_ptr<grpc::ChannelCredentials>> NoVerifyTLSCredentials();

}  // namespace tarvix::conn
