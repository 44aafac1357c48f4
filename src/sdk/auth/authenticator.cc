#include "sdk/auth/authenticator.h"

#include "sdk/metadata/metadata.h"

namespace tarvix::auth {
namespace {
// The token a context was authenticated with, for HandleError.
const ContextKey<BearerToken> kTokenKey;
}  // namespace

Result<Context> AuthenticatorFromBearerTokener::Auth(const Context& ctx) {
  auto token = provider_->BearerToken(ctx);
  if (!token) return token.error();
  Context out = metadata::SetOutgoing(ctx, kAuthorizationKey, "Bearer " + token->Token);
  return out.WithValue(kTokenKey, std::move(*token));
}

tarvix::Error AuthenticatorFromBearerTokener::HandleError(const Context& ctx, const tarvix::Error& err) {
  const BearerToken* token = ctx.Value(kTokenKey);
  if (!token) return err;
  return provider_->HandleError(ctx, *token, err);
}

Result<Context> PropagateAuthorizationHeader::Auth(const Context& ctx) {
  metadata::MD out = metadata::OutgoingFromContext(ctx);
  if (const metadata::MD* in = metadata::IncomingView(ctx)) {
    std::vector<std::string> values = metadata::Get(*in, "Authorization");
    if (!values.empty()) out[std::string(kAuthorizationKey)] = std::move(values);
  }
  return metadata::ContextWithOutgoing(ctx, std::move(out));
}

tarvix::Error PropagateAuthorizationHeader::HandleError(const Context&, const tarvix::Error& err) { return err; }

}  // namespace tarvix::auth
