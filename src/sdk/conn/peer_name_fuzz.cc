// The server's name checked against the certificate it sends: the input is
// the target ("host:port") on its first line and the certificate's DER after
// it. Whatever the rules of matching, the answer is the same each time it is
// asked, and a certificate that names nothing (no subjectAltName, no common
// name) matches no target.
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <memory>
#include <string_view>

#include "sdk/conn/server_trust.h"
#include "testing/fuzz/check.h"

namespace {

using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

CertPtr Decode(std::string_view der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  CertPtr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())), &X509_free);
  ERR_clear_error();
  return cert;
}

bool NamesNothing(X509* cert) {
  X509_NAME* subject = X509_get_subject_name(cert);
  return X509_get_ext_by_NID(cert, NID_subject_alt_name, -1) < 0 &&
         (subject == nullptr || X509_NAME_get_index_by_NID(subject, NID_commonName, -1) < 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvix;
  std::string_view target;
  std::string_view der;
  if (!fuzz::SplitAtFirstLine(fuzz::AsText(data, size), target, der)) return 0;
  CertPtr cert = Decode(der);
  if (!cert) return 0;

  const bool matches = conn::PeerNameMatches(cert.get(), target);
  ERR_clear_error();
  fuzz::Check(conn::PeerNameMatches(cert.get(), target) == matches, "a second check answers otherwise");
  // A certificate decoded afresh holds none of what the first check may
  // have cached in its object.
  CertPtr again = Decode(der);
  fuzz::Check(again && conn::PeerNameMatches(again.get(), target) == matches,
              "the same certificate decoded again answers otherwise");
  fuzz::Check(!matches || !NamesNothing(cert.get()), "a certificate that names nothing matches");
  ERR_clear_error();
  return 0;
}
