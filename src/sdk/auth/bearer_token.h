// Bearer tokens and their providers. The credential kinds (static tokens,
// token files, service accounts, browser sign-in, ...) implement
// BearerTokener; the SDK asks the one its configuration selects.
#pragma once

#include <chrono>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"

namespace tarvix::auth {

struct BearerToken {
  std::string Token;
  // The zero time when the provider does not know it.
  std::chrono::system_clock::time_point ExpiresAt{};

  // The token text is empty (the expiry is not looked at).
  bool Empty() const { return Token.empty(); }
  bool NotEmpty() const { return !Token.empty(); }
  bool HasExpiry() const { return ExpiresAt != std::chrono::system_clock::time_point{}; }
  // The same text and the same expiry instant (two unknown expiries match).
  bool Equal(const BearerToken& other) const { return Token == other.Token && ExpiresAt == other.ExpiresAt; }
  // The expiry is known and lies strictly before now.
  bool IsExpired(std::chrono::system_clock::time_point now = std::chrono::system_clock::now()) const {
    return HasExpiry() && ExpiresAt < now;
  }
};

class BearerTokener {
 public:
  virtual ~BearerTokener() = default;
  virtual Result<auth::BearerToken> BearerToken(const Context& ctx) = 0;
  // Told that a call made with token failed with err (an authentication
  // failure). Returning err itself gives up; returning nil asks for another
  // attempt with a new token; any other error is a failure of the handling.
  virtual tarvix::Error HandleError(const Context& ctx, const auth::BearerToken& token, const tarvix::Error& err) = 0;
};

}  // namespace tarvix::auth
