// The redirect rule of the HTTP layer. Redirects are followed by our own code
// so that credentials never travel further than the caller meant:
// - a request that leaves its origin (scheme, host and port) loses its
//   Authorization and Cookie headers, and never gets them back;
// - only https targets are followed, except that a loopback http URL may
//   redirect to another loopback http URL (local servers and tests).
#pragma once

#include <optional>

#include "base/errors/errors.h"
#include "base/http/client.h"
#include "base/http/url.h"

namespace tarvix::http {

// The statuses that redirect: 301, 302, 303, 307 and 308.
bool IsRedirectStatus(int status);

// The request to send after `response` answered `current` (sent to
// current_url; `original` is the URL of the first request of the chain), or
// nullopt when the response is final: not a redirect, or one without a
// Location. An error when the redirect must not be followed.
Result<std::optional<Request>> NextRequest(const URL& original, const Request& current,
                                           const URL& current_url, const Response& response);

}  // namespace tarvix::http
