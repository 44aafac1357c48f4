/*
 * Turns a token into text fit for display. The token's prefix is looked up in a table of formats,
 * the token is split at that format's delimiter, and the signature part is replaced by a fixed
 * marker. Tokens without a matching format or with too few parts get a shortened form or the
 * marker alone. Tables and sanitizers are built on first use and then only read; each sanitizer's
 * extractor holds its own copy of a table.
 */
#include "sdk/proto/tokensanitizer/tokensanitizer.h"

#include <vector>

namespace tarvix::tokensanitizer {
namespace {

// How many bytes of an unrecognised token or an unsigned token's body stay
// visible.
constexpr size_t kVisibleBytes = 15;
// The length is fixed, so the marker does not tell how many bytes it replaced.
constexpr std::string_view kHidden = "**";

// Returns at least one part, and keeps empty ones: "v1.a..c" gives "v1", "a", "" and "c". The
// parts are views into s and must not outlive its bytes.
std::vector<std::string_view> splitAll(std::string_view s, std::string_view delim) {
  std::vector<std::string_view> parts;
  // find would match an empty delimiter at start again and again, and the loop would never end.
  if (delim.empty()) {
    parts.push_back(s);
    return parts;
  }
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(delim, start);
    if (at == std::string_view::npos) break;
    parts.push_back(s.substr(start, at - start));
    start = at + delim.size();
  }
  parts.push_back(s.substr(start));
  return parts;
}

// Tokens of up to 15 bytes give only the marker, since showing their first 15 bytes would show
// them whole.
std::string sanitizeUnrecognized(std::string_view token) {
  if (token.size() > kVisibleBytes) return std::string(token.substr(0, kVisibleBytes)) + std::string(kHidden);
  return std::string(kHidden);
}

// The token must begin with v.Prefix, as it does after a match in Extract; substr throws if the
// token is shorter than the prefix. A body of 15 bytes is hidden entirely, one of 16 shows its
// first 15.
std::string sanitizeNoSignature(std::string_view token, const TokenVersion& v) {
  std::string_view body = token.substr(v.Prefix.size());
  std::string out = v.Prefix;
  if (body.size() > kVisibleBytes) out += body.substr(0, kVisibleBytes);
  out += kHidden;
  return out;
}

TokenVersion unsignedToken() { return {"v0.", ".", -1, 1}; }
// The prefix is not followed by a delimiter, so it shares part 0 with the body and the signature
// is part 1. In "v1." the prefix is a part of its own, which moves the signature to part 2.
TokenVersion accessToken() { return {std::string(kAccessTokenPrefix), ".", 1, 2}; }
TokenVersion signedToken() { return {"v1.", ".", 2, 3}; }
TokenVersion delegationToken() { return {std::string(kDelegationTokenPrefix), ".", 1, 2}; }
TokenVersion jsonWebToken() { return {"eyJ", ".", 2, 3}; }

}  // namespace

// The tables are never destroyed: gRPC's threads may still log, and their
// lines be sanitized, while the process exits.
const TokenVersions& AccessTokenVersions() {
  static const TokenVersions* const versions = new TokenVersions{
      {"v0", unsignedToken()},
      {"access", accessToken()},
      {"v1", signedToken()},
  };
  return *versions;
}

const TokenVersions& CredentialsTokenVersions() {
  static const TokenVersions* const versions = new TokenVersions{
      {"v0", unsignedToken()},     {"access", accessToken()}, {"v1", signedToken()},
      {"delegation", delegationToken()}, {"jwt", jsonWebToken()},
  };
  return *versions;
}

// Tries the formats in label order and takes the first match, so the result is independent of the
// labels only while no prefix begins another.
std::pair<TokenVersion, bool> DefaultTokenVersionExtractor::Extract(std::string_view token) const {
  for (const auto& [label, version] : versions_) {
    // substr stops at the token's end, so a token shorter than the prefix simply compares unequal.
    if (token.substr(0, version.Prefix.size()) == version.Prefix) return {version, true};
  }
  return {TokenVersion{}, false};
}

DefaultTokenVersionExtractor NewDefaultTokenVersionExtractor(TokenVersions versions) {
  return DefaultTokenVersionExtractor(std::move(versions));
}

std::string TokenSanitizer::Sanitize(std::string_view token) const {
  if (token.empty()) return std::string();
  auto [version, found] = extractor_->Extract(token);
  if (!found) return sanitizeUnrecognized(token);
  // This must come before the comparison with the part count: -1 marks a missing signature and is
  // no index.
  if (version.SignaturePosition < 0) return sanitizeNoSignature(token, version);
  std::vector<std::string_view> parts = splitAll(token, version.Delimiter);
  // There is no part at the signature's index: "v1.onlytwo" has 2 parts, but its signature would
  // be part 2.
  if (static_cast<int>(parts.size()) <= version.SignaturePosition) return sanitizeUnrecognized(token);
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += version.Delimiter;
    // Only the signature's part is replaced; those before and after it are copied, so "v1.a.b.c"
    // becomes "v1.a.**.c".
    out += static_cast<int>(i) == version.SignaturePosition ? kHidden : parts[i];
  }
  return out;
}

bool TokenSanitizer::IsSupported(std::string_view token) const {
  if (token.empty()) return false;
  auto [version, found] = extractor_->Extract(token);
  if (!found) return false;
  // Further parts are accepted, as only the minimum is checked.
  return static_cast<int>(splitAll(token, version.Delimiter).size()) >= version.TokenPartsCount;
}

// The two sanitizers are never destroyed: gRPC's threads may still log, and
// have their text sanitized, while the process exits.
const TokenSanitizer& AccessTokenSanitizer() {
  static const TokenSanitizer* const sanitizer = new TokenSanitizer(
      std::make_shared<DefaultTokenVersionExtractor>(NewDefaultTokenVersionExtractor(AccessTokenVersions())));
  return *sanitizer;
}

const TokenSanitizer& CredentialsSanitizer() {
  static const TokenSanitizer* const sanitizer = new TokenSanitizer(
      std::make_shared<DefaultTokenVersionExtractor>(NewDefaultTokenVersionExtractor(CredentialsTokenVersions())));
  return *sanitizer;
}

}  // namespace tarvix::tokensanitizer
