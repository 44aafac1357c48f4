/*
 * Builds the signed assertion in one pass: header and claims are dumped to JSON, Base64URL-encoded
 * and joined by a dot, that text is signed, and the encoded signature follows a second dot.
 * Nothing is kept between calls, and the caller supplies the clock. A missing key, a value that
 * cannot be dumped and a failed signature all come back as an error Result.
 */
#include "sdk/auth/exchange/jwt.h"

#include "sdk/auth/encoding/base64url.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include "base/jsontext/dump.h"

namespace tarvix::auth {

std::string TokenServiceAudience() { return TARVIX_TOKEN_SERVICE_AUDIENCE; }

Result<std::string> SignServiceAccountAssertion(const ServiceAccount& account, const std::string& audience,
                                                std::chrono::system_clock::time_point now) {
  if (!account.PrivateKey) return errors::New("no private key");
  const int64_t iat = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // Both casts drop the fraction of a second: with now at 1700000000.4, iat is 1700000000 and exp
  // is 1700000060.
  const int64_t exp =
      std::chrono::duration_cast<std::chrono::seconds>((now + std::chrono::seconds(60)).time_since_epoch()).count();
  nlohmann::ordered_json header;
  header["alg"] = "RS256";
  header["kid"] = account.PublicKeyID;
  header["typ"] = "JWT";
  // ordered_json writes members in the order they are assigned, so moving these lines changes the
  // signed text.
  nlohmann::ordered_json claims;
  if (!account.ServiceAccountID.empty()) {
    claims["iss"] = account.ServiceAccountID;
    claims["sub"] = account.ServiceAccountID;
  }
  claims["aud"] = nlohmann::ordered_json::array({audience});
  claims["exp"] = exp;
  claims["iat"] = iat;
  // The key and account IDs are read from files and flags.
  auto headerText = jsontext::Dump(header);
  if (!headerText.ok()) return errors::Wrap(headerText.error(), "encode the token header");
  auto claimsText = jsontext::Dump(claims);
  if (!claimsText.ok()) return errors::Wrap(claimsText.error(), "encode the token claims");
  const std::string signingInput = Base64URL(*headerText) + "." + Base64URL(*claimsText);

  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  size_t len = 0;
  // With no output buffer, EVP_DigestSign only reports the largest size the signature can take,
  // which sizes the string below.
  if (!md || EVP_DigestSignInit(md.get(), nullptr, EVP_sha256(), nullptr, account.PrivateKey.get()) != 1 ||
      EVP_DigestSign(md.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(signingInput.data()),
                     signingInput.size()) != 1) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    char buf[256] = "signing failed";
    if (code != 0) ERR_error_string_n(code, buf, sizeof buf);
    return errors::New(buf);
  }
  std::string signature(len, '\0');
  if (EVP_DigestSign(md.get(), reinterpret_cast<unsigned char*>(signature.data()), &len,
                     reinterpret_cast<const unsigned char*>(signingInput.data()), signingInput.size()) != 1) {
    ERR_clear_error();
    return errors::New("signing failed");
  }
  // The second call sets len to the bytes really written, so spare zero bytes must not reach the
  // encoding.
  signature.resize(len);
  return signingInput + "." + Base64URL(signature);
}

}  // namespace tarvix::auth
