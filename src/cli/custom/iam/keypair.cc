#include "cli/custom/iam/keypair.h"

#include <memory>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace tarvix::cli::keypair {
namespace {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

// The library's last error, with what was being done.
Error opensslError(const char* what) {
  const unsigned long code = ERR_get_error();
  char text[256] = "unknown error";
  if (code != 0) ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  return errors::New(std::string(what) + ": " + text);
}

Result<std::string> pem(EVP_PKEY* key, bool privatePart) {
  Bio bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio) return opensslError("allocate a buffer");
  // PEM_write_bio_PrivateKey writes PKCS #8 ("PRIVATE KEY"), unencrypted.
  const int ok = privatePart ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                             : PEM_write_bio_PUBKEY(bio.get(), key);
  if (ok != 1) return opensslError(privatePart ? "encode the private key" : "encode the public key");
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio.get(), &data);
  std::string out(data, static_cast<size_t>(len));
  // The buffer held a private key: clear it before it is freed.
  OPENSSL_cleanse(data, static_cast<size_t>(len));
  return out;
}

}  // namespace

Result<KeyPair> generateRSA(int bits) {
  if (bits <= 0) return errors::New("generate an RSA key: invalid size " + std::to_string(bits));
  PKey key(EVP_RSA_gen(static_cast<unsigned>(bits)), EVP_PKEY_free);
  if (!key) return opensslError("generate an RSA key");
  auto privatePEM = pem(key.get(), true);
  if (!privatePEM.ok()) return privatePEM.error();
  auto publicPEM = pem(key.get(), false);
  if (!publicPEM.ok()) return publicPEM.error();
  return KeyPair{PrivateKey(std::move(privatePEM).value()), PublicKey(std::move(publicPEM).value())};
}

}  // namespace tarvix::cli::keypair
