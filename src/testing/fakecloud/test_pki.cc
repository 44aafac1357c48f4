/*
 * Makes a self-signed CA and a server certificate signed by it, in memory with OpenSSL, and
 * returns both certificates and the server's key as PEM text. The CA has to come first, because
 * the server certificate takes its issuer name, key identifier and signature from it. A failing
 * step ends the work with an error carrying OpenSSL's reason, and no partial result is returned.
 * The CA's key is not part of the result and is freed on return, so nothing more can be signed
 * under that CA.
 */
#include "testing/fakecloud/test_pki.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <tuple>

namespace tarvix::fakecloud {
namespace {

// Takes the free function as a template argument, so the unique_ptr needs no stored function
// pointer.
template <class T, void (*F)(T*)>
struct Deleter {
  void operator()(T* p) const { F(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

// The failure with OpenSSL's own reason, when it left one.
Error OpenSSLError(const char* what) {
  std::string text = std::string("generate test certificates: ") + what;
  // Reads the oldest entry of the thread's error queue; the clear below drops the rest, so a later
  // failure does not report this one's reasons.
  if (unsigned long code = ERR_get_error(); code != 0) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    text += ": ";
    text += buf;
  }
  ERR_clear_error();
  return errors::New(std::move(text));
}

// Null when generation fails; the caller checks for it.
KeyPtr NewKey() { return KeyPtr(EVP_EC_gen("P-256")); }

bool AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Values such as "hash" and "keyid:always" are computed from these two certificates, so the
  // subject's public key must be set before its extensions are added.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
  // X509_add_ext appends a copy, so ext is still owned and freed here.
  return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

// A certificate for key, named cn, signed by issuerKey under issuer (itself
// when issuer is null); extensions are added in the given order.
Result<CertPtr> NewCert(EVP_PKEY* key, const std::string& cn, X509* issuer, EVP_PKEY* issuerKey,
                        const std::vector<std::pair<int, std::string>>& extensions) {
  CertPtr cert(X509_new());
  if (!cert) return OpenSSLError("new certificate");
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) return OpenSSLError("serial number");
  // With the top bit clear, the encoded integer needs no extra leading zero byte and fits in 16
  // bytes: a first byte of 0xff becomes 0x7f.
  serial[0] &= 0x7f;  // a positive serial
  std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>> bn(BN_bin2bn(serial, sizeof serial, nullptr));
  if (!bn || BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get())) == nullptr) {
    return OpenSSLError("serial number");
  }
  // Versions count from zero, so 2 means X.509 v3, which extensions require. Validity starts an
  // hour back, which tolerates a slow clock on the checking side, and ends a day from now.
  if (X509_set_version(cert.get(), 2) != 1 || X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) == nullptr ||
      X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600) == nullptr ||
      X509_set_pubkey(cert.get(), key) != 1) {
    return OpenSSLError("certificate fields");
  }
  // Points into the certificate, so the entry below changes it in place and nothing is freed.
  X509_NAME* name = X509_get_subject_name(cert.get());
  if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1,
                                 -1, 0) != 1) {
    return OpenSSLError("subject name");
  }
  // A self-signed certificate copies its own subject as issuer, so the subject must be filled in
  // before this.
  X509* signer = issuer != nullptr ? issuer : cert.get();
  if (X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) != 1) return OpenSSLError("issuer name");
  for (const auto& [nid, value] : extensions) {
    if (!AddExtension(cert.get(), signer, nid, value)) return OpenSSLError(OBJ_nid2sn(nid));
  }
  // Comes last because the signature covers everything set above. The call returns the signature's
  // size, and zero on failure.
  if (X509_sign(cert.get(), issuerKey, EVP_sha256()) == 0) return OpenSSLError("sign certificate");
  return cert;
}

// Writes the certificate if there is one and otherwise the key, which goes out unencrypted as no
// cipher is given.
Result<std::string> ToPEM(X509* cert, EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio) return OpenSSLError("memory buffer");
  bool ok = cert != nullptr ? PEM_write_bio_X509(bio.get(), cert) == 1
                            : PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  if (!ok) return OpenSSLError("write PEM");
  char* data = nullptr;
  // data points into the BIO's own buffer and has no terminating zero, so the string is copied by
  // size before bio is freed.
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

Result<TestPKI> GenerateTestPKI(const PKIOptions& options) {
  KeyPtr caKey = NewKey();
  KeyPtr serverKey = NewKey();
  if (!caKey || !serverKey) return OpenSSLError("generate key");

  // The subject key identifier is needed here: the server's "keyid:always" copies it and fails
  // when the issuer has none.
  Result<CertPtr> ca = NewCert(caKey.get(), "tarvix fake cloud test CA", nullptr, caKey.get(),
                               {{NID_basic_constraints, "critical,CA:TRUE"},
                                {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                {NID_subject_key_identifier, "hash"}});
  if (!ca.ok()) return ca.error();

  std::string altNames;
  // The names "a" and "b" give "DNS:a,DNS:b". IP entries follow, with a comma first only if
  // something is already there.
  for (const std::string& dns : options.dnsNames) altNames += (altNames.empty() ? "DNS:" : ",DNS:") + dns;
  for (const std::string& ip : options.ipAddresses) altNames += (altNames.empty() ? "IP:" : ",IP:") + ip;
  std::vector<std::pair<int, std::string>> serverExtensions = {
      {NID_basic_constraints, "critical,CA:FALSE"},
      {NID_key_usage, "critical,digitalSignature"},
      {NID_ext_key_usage, "serverAuth"},
      {NID_authority_key_identifier, "keyid:always"},
  };
  // With neither names nor addresses the extension is left out.
  if (!altNames.empty()) serverExtensions.emplace_back(NID_subject_alt_name, altNames);
  // The given common name wins, then the first DNS name, then a fixed text.
  const std::string cn = !options.commonName.empty() ? options.commonName
                         : options.dnsNames.empty()   ? "tarvix fake cloud"
                                                      : options.dnsNames.front();
  Result<CertPtr> server = NewCert(serverKey.get(), cn, ca->get(), caKey.get(), serverExtensions);
  if (!server.ok()) return server.error();

  TestPKI pki;
  // A null certificate tells ToPEM to write the key. The casts give the three tuples one type,
  // which the braced list needs.
  for (auto [out, cert, key] : {std::tuple{&pki.caCertPEM, ca->get(), static_cast<EVP_PKEY*>(nullptr)},
                                std::tuple{&pki.serverCertPEM, server->get(), static_cast<EVP_PKEY*>(nullptr)},
                                std::tuple{&pki.serverKeyPEM, static_cast<X509*>(nullptr), serverKey.get()}}) {
    Result<std::string> pem = ToPEM(cert, key);
    if (!pem.ok()) return pem.error();
    *out = std::move(pem).value();
  }
  return pki;
}

}  // namespace tarvix::fakecloud
