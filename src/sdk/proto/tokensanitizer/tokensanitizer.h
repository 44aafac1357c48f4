// Display forms of tokens: the platform's token formats are recognised by
// their prefix and their signature part is hidden, so that logs and errors
// show what kind of token was used without showing a usable token.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tarvix::tokensanitizer {

// One token format.
struct TokenVersion {
  std::string Prefix;
  std::string Delimiter;
  // Index of the signature part among the parts split at Delimiter; -1 when
  // the format has none.
  int SignaturePosition = -1;
  // The least number of parts a well-formed token has.
  int TokenPartsCount = 0;
};

// Label → format. The labels only name the entries.
using TokenVersions = std::map<std::string, TokenVersion>;

// The prefixes that the identity service puts in front of its tokens.
inline constexpr std::string_view kAccessTokenPrefix = "tv1";
inline constexpr std::string_view kDelegationTokenPrefix = "td1";

// The platform's own access tokens.
const TokenVersions& AccessTokenVersions();
// The access tokens, delegation tokens and JSON Web Tokens.
const TokenVersions& CredentialsTokenVersions();

class TokenVersionExtractor {
 public:
  virtual ~TokenVersionExtractor() = default;
  // The format whose prefix begins token.
  virtual std::pair<TokenVersion, bool> Extract(std::string_view token) const = 0;
};

class DefaultTokenVersionExtractor : public TokenVersionExtractor {
 public:
  explicit DefaultTokenVersionExtractor(TokenVersions versions) : versions_(std::move(versions)) {}
  std::pair<TokenVersion, bool> Extract(std::string_view token) const override;

 private:
  TokenVersions versions_;
};

DefaultTokenVersionExtractor NewDefaultTokenVersionExtractor(TokenVersions versions);

class TokenSanitizer {
 public:
  explicit TokenSanitizer(std::shared_ptr<const TokenVersionExtractor> extractor)
      : extractor_(std::move(extractor)) {}

  // The display form: never the whole token.
  std::string Sanitize(std::string_view token) const;
  // A format matches and the token has at least its number of parts.
  bool IsSupported(std::string_view token) const;

 private:
  std::shared_ptr<const TokenVersionExtractor> extractor_;
};

// Over AccessTokenVersions; one is kept for the whole process.
const TokenSanitizer& AccessTokenSanitizer();
// Over CredentialsTokenVersions, for credential fields of API messages.
const TokenSanitizer& CredentialsSanitizer();

}  // namespace tarvix::tokensanitizer
