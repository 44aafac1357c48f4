// The roots bundle as every API connection reads it: the index splits the
// PEM text into certificates and outlines their DER for the subject. What it
// takes must be what it claims: its first certificate prints as one block
// that reads back the same, and a root that OpenSSL decodes is found under
// its subject, as chain building asks for it.
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/conn/server_trust.h"
#include "testing/fuzz/check.h"

namespace {

template <class T, void (*F)(T*)>
struct Free {
  void operator()(T* p) const { F(p); }
};

// The certificate of a PEM block as OpenSSL's reader decodes it.
std::unique_ptr<X509, Free<X509, X509_free>> ReadPEM(const std::string& pem) {
  std::unique_ptr<BIO, Free<BIO, BIO_free_all>> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  std::unique_ptr<X509, Free<X509, X509_free>> cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)
                                                        : nullptr);
  ERR_clear_error();
  return cert;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvix;
  std::optional<conn::RootIndex> index = conn::RootIndex::Parse(fuzz::AsText(data, size));
  if (!index) return 0;
  fuzz::Check(index->size() > 0, "an index without certificates");

  const std::string first = index->FirstPEM();
  std::optional<conn::RootIndex> again = conn::RootIndex::Parse(first);
  fuzz::Check(again && again->size() == 1, "the first certificate does not read back as one: " + first);
  fuzz::Check(again->FirstPEM() == first, "the first certificate prints otherwise the second time: " + first);

  auto cert = ReadPEM(first);
  if (!cert) return 0;
  const std::vector<X509*> found = index->Find(X509_get_subject_name(cert.get()));
  bool same = false;
  for (X509* f : found) same = same || X509_cmp(f, cert.get()) == 0;
  fuzz::Check(same, "a root OpenSSL decodes is not found under its subject: " + first);
  ERR_clear_error();
  return 0;
}
