// Authenticators put a call's credentials into its context.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/auth/bearer_token.h"

namespace tarvix::auth {

inline constexpr std::string_view kAuthorizationKey = "authorization";

class Authenticator {
 public:
  virtual ~Authenticator() = default;
  // A context carrying the call's credentials.
  virtual Result<Context> Auth(const Context& ctx) = 0;
  // Handles an authentication failure of a call made with a context that
  // Auth returned (see BearerTokener::HandleError).
  virtual tarvix::Error HandleError(const Context& ctx, const tarvix::Error& err) = 0;
};

// Sends the provider's token as "authorization: Bearer <token>"; a token
// that a header value cannot hold (printable ASCII only) is an error.
class AuthenticatorFromBearerTokener : public Authenticator {
 public:
  explicit AuthenticatorFromBearerTokener(std::shared_ptr<BearerTokener> provider)
      : provider_(std::move(provider)) {}
  Result<Context> Auth(const Context& ctx) override;
  tarvix::Error HandleError(const Context& ctx, const tarvix::Error& err) override;

 private:
  std::shared_ptr<BearerTokener> provider_;
};

// Sends on the credentials of the request being served: its incoming
// "authorization" values go out in place of any earlier ones. It holds
// nothing to renew, so an authentication failure stands; it never fails.
class PropagateAuthorizationHeader : public Authenticator {
 public:
  Result<Context> Auth(const Context& ctx) override;
  tarvix::Error HandleError(const Context& ctx, const tarvix::Error& err) override;
};

}  // namespace tarvix::auth
