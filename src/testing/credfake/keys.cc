/*
 * Makes throwaway keys as PEM text and takes apart and verifies compact JWTs, using OpenSSL.
 * VerifyRS256 relies on DecodeJWT, which in turn relies on Base64URLDecode, while S256 is what the
 * fake federation compares PKCE verifiers with.
 */
#include "testing/credfake/keys.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <memory>

#include "sdk/auth/encoding/base64url.h"

namespace tarvix::credfake {
namespace {

// The pointer refers to memory the BIO still owns, so the text is copied out before the caller
// frees the BIO.
std::string bioText(BIO* bio) {
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(len));
}

}  // namespace

KeyPair GenerateRSAKey(int bits) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(static_cast<unsigned>(bits)), EVP_PKEY_free);
  KeyPair out;
  std::unique_ptr<BIO, decltype(&BIO_free)> a(BIO_new(BIO_s_mem()), BIO_free), b(BIO_new(BIO_s_mem()), BIO_free),
      c(BIO_new(BIO_s_mem()), BIO_free);
  // One key is written in two private encodings, so both PEMs match the same public key. The null
  // cipher leaves them unencrypted.
  PEM_write_bio_PrivateKey(a.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  PEM_write_bio_PrivateKey_traditional(b.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  PEM_write_bio_PUBKEY(c.get(), key.get());
  out.privatePKCS8 = bioText(a.get());
  out.privatePKCS1 = bioText(b.get());
  out.publicPEM = bioText(c.get());
  return out;
}

std::string GenerateECKeyPKCS8() {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> a(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_PrivateKey(a.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  return bioText(a.get());
}

// Gathers six bits per character and emits a byte once eight are there. For "TWE" the values 19,
// 22 and 4 give "Ma", and the two bits left over are dropped.
std::string Base64URLDecode(const std::string& s) {
  auto val = [](char ch) -> int {
    if (ch >= 'A' && ch <= 'Z') return ch - 'A';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9') return ch - '0' + 52;
    if (ch == '-') return 62;
    if (ch == '_') return 63;
    return -1;
  };
  std::string out;
  uint32_t buf = 0;
  int bits = 0;
  for (char ch : s) {
    const int v = val(ch);
    // Decoding ends at the first character outside the alphabet, '=' included, and returns the
    // bytes so far without an error.
    if (v < 0) return out;
    buf = (buf << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      out += static_cast<char>((buf >> (bits - 8)) & 0xff);
      bits -= 8;
    }
  }
  return out;
}

Result<DecodedJWT> DecodeJWT(const std::string& jwt) {
  const size_t a = jwt.find('.');
  // If there is no first dot, b becomes npos as well, so the next line rejects the text with one
  // test. Exactly two dots are required; empty segments pass.
  const size_t b = a == std::string::npos ? a : jwt.find('.', a + 1);
  if (b == std::string::npos || jwt.find('.', b + 1) != std::string::npos) return errors::New("not a compact JWS");
  DecodedJWT out;
  out.headerJSON = Base64URLDecode(jwt.substr(0, a));
  out.claimsJSON = Base64URLDecode(jwt.substr(a + 1, b - a - 1));
  // The signature covers the encoded header and claims with the dot between them, so this part
  // stays undecoded: "aa.bb.cc" gives "aa.bb".
  out.signingInput = jwt.substr(0, b);
  out.signature = Base64URLDecode(jwt.substr(b + 1));
  return out;
}

bool VerifyRS256(const std::string& jwt, const std::string& publicPEM) {
  auto decoded = DecodeJWT(jwt);
  if (!decoded.ok()) return false;
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(publicPEM.data(), static_cast<int>(publicPEM.size())),
                                                BIO_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                          EVP_PKEY_free);
  // Text that does not parse as a public key makes the result false, the same as a bad signature.
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) return false;
  // Only 1 means verified. OpenSSL may also return a negative number on errors, which would count
  // as true without the comparison.
  return EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(decoded->signature.data()),
                          decoded->signature.size(),
                          reinterpret_cast<const unsigned char*>(decoded->signingInput.data()),
                          decoded->signingInput.size()) == 1;
}

std::string S256(const std::string& text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  // The digest is raw bytes that may contain zeros, so its length is passed explicitly. Its 32
  // bytes encode to 43 characters.
  return auth::Base64URL(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

}  // namespace tarvix::credfake
