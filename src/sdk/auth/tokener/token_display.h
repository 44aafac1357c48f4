// How a bearer token appears in texts and logs: always through the token
// sanitizer, never whole.
#pragma once

#include <chrono>
#include <string>

#include "sdk/auth/bearer_token.h"
#include "sdk/auth/tokener/log_value.h"

namespace tarvix::auth {

// "Token(<sanitised>, expires at <time>, in <left>)"; "Token(<empty>)" for an
// empty token; without an expiry the part after the token is left out.
std::string TokenString(const BearerToken& token,
                        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// token = the sanitised text (empty for an empty token), and expires_at when
// the expiry is known.
LogGroup TokenLogValue(const BearerToken& token);

// The sanitised text alone.
std::string SanitizedToken(const std::string& token);

// The expiry as RFC 3339 in UTC; "" when unknown.
std::string ExpiryText(const BearerToken& token);

}  // namespace tarvix::auth
