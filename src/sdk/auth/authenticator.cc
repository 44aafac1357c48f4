#include "sdk/auth/authenticator.h"

#include "sdk/metadata/metadata.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::auth {
namespace {
// The token a context was authenticated with, for HandleError.
const ContextKey<BearerToken> kTokenKey;

// The credentials of an authorization value: what follows its scheme.
void holdCredentials(std::string_view value) {
  const size_t blank = value.find(' ');
  const size_t start = blank == std::string_view::npos ? 0 : value.find_first_not_of(' ', blank);
  if (start != std::string_view::npos) secrets::HeldSecrets().Add(value.substr(start));
}
}  // namespace

Result<Context> AuthenticatorFromBearerTokener::Auth(const Context& ctx) {
  auto token = provider_->BearerToken(ctx);
  if (!token) return token.error();
  // gRPC's traces show what a call sends; they must not show the token.
  secrets::HeldSecrets().Add(token->Token);
  // A token from the environment or a file may hold what gRPC would refuse
  // to send; it is refused here, before the call, without its text.
  if (!metadata::CanCarry(token->Token)) {
    return errors::New("the token holds characters a request header cannot carry");
  }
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
    for (const std::string& value : values) holdCredentials(value);
    if (!values.empty()) out[std::string(kAuthorizationKey)] = std::move(values);
  }
  return metadata::ContextWithOutgoing(ctx, std::move(out));
}

tarvix::Error PropagateAuthorizationHeader::HandleError(const Context&, const tarvix::Error& err) { return err; }

}  // namespace tarvix::auth
