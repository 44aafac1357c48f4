// Browser sign-in through the identity federation: the OAuth 2.0
// authorization-code grant with PKCE (S256) and a redirect to a short-lived
// HTTP server on the loopback interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/context/context.h"
#include "base/http/client.h"
#include "base/io/io.h"
#include "sdk/logging/logger.h"

namespace tarvix::federation {

struct AuthorizeResult {
  std::string accessToken;
  int64_t expiresIn = 0;  // seconds
};

struct AuthorizeOptions {
  // Where the instructions for the person go; none: they are logged.
  std::shared_ptr<io::Writer> writer;
  // Never start a browser, only show the link.
  bool noBrowserOpen = false;
  // The client of the token request; none: the process's default client.
  std::shared_ptr<http::Client> httpClient;
};

// One sign-in, bounded by ctx. Failures: a configuration error for an
// unusable endpoint, "get code: …" and "exchange code to token: …".
Result<AuthorizeResult> Authorize(const Context& ctx, const std::string& clientID,
                                  const std::string& federationEndpoint, const std::string& federationID,
                                  const sdklog::Logger& logger, const AuthorizeOptions& options);

// The authorization page address as written, with the request's parameters
// added to any query it has (same names replaced), encoded in name order.
std::string AuthorizationURL(const std::string& authorizeEndpoint, const std::string& clientID,
                             const std::string& challenge, const std::string& federationID,
                             const std::string& redirectURI, const std::string& state);

}  // namespace tarvix::federation
