#include "sdk/auth/exchange/exchange_tokener.h"

#include <limits>

#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "sdk/auth/exchange/jwt.h"
#include "sdk/auth/interceptor.h"
#include "sdk/auth/tokener/token_display.h"
#include "base/secrets/secret_registry.h"
#include "sdk/status/status.h"
#include "tarvix/iam/v1/token_service.pb.h"

namespace tarvix::auth {
namespace {

namespace pb = tarvix::iam::v1;

pb::ExchangeTokenRequest toProto(const ExchangeRequest& r) {
  // The assertion or the caller's own token about to go out; a subject that
  // only names an account is no secret.
  if (r.SubjectTokenType != kSubjectIdentifierType) secrets::HeldSecrets().Add(r.SubjectToken);
  secrets::HeldSecrets().Add(r.ActorToken);
  pb::ExchangeTokenRequest req;
  req.set_grant_type(kGrantTypeTokenExchange);
  req.set_requested_token_type(kAccessTokenType);
  req.set_subject_token(r.SubjectToken);
  req.set_subject_token_type(r.SubjectTokenType);
  req.set_actor_token(r.ActorToken);
  req.set_actor_token_type(r.ActorTokenType);
  return req;
}

std::chrono::nanoseconds since(std::chrono::system_clock::time_point start, std::chrono::system_clock::time_point now) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now - start);
}

}  // namespace

SystemClock SystemNow() {
  return [] { return std::chrono::system_clock::now(); };
}

LogGroup FederatedCredentials::LogValue() const { return TokenLogValue(auth::BearerToken{Token, {}}); }

Result<FederatedCredentials> FileFederatedCredentialsReader::GetFederatedCredentials() {
  auto data = fs::ReadFile(filePath_, io::kSmallFileSizeLimit);
  if (!data.ok()) return errors::Wrap(data.error(), "read file");
  return FederatedCredentials{*data};
}

Result<ExchangeRequest> ServiceAccountExchangeTokenRequester::GetExchangeTokenRequest(const Context& ctx) {
  auto account = account_->ServiceAccount(ctx);
  if (!account.ok()) return account.error();
  auto assertion = SignServiceAccountAssertion(*account, TokenServiceAudience(), now_());
  if (!assertion.ok()) return errors::Wrap(assertion.error(), "sign JWT");
  return ExchangeRequest{*assertion, kJWTTokenType, "", ""};
}

LogGroup ServiceAccountExchangeTokenRequester::LogValue() const {
  LogGroup group = {{"type", "ServiceAccountExchangeTokenRequester"}};
  AppendObject(group, "account", account_.get());
  return group;
}

Result<ExchangeRequest> FederatedCredentialsTokenRequester::GetExchangeTokenRequest(const Context&) {
  auto creds = reader_->GetFederatedCredentials();
  if (!creds.ok()) return errors::Wrap(creds.error(), "get federated credentials");
  return ExchangeRequest{serviceAccountID_, kSubjectIdentifierType, creds->Token, kJWTTokenType};
}

LogGroup FederatedCredentialsTokenRequester::LogValue() const {
  LogGroup group = {{"type", "FederatedCredentialsTokenRequester"}, {"service_account_id", serviceAccountID_}};
  AppendObject(group, "reader", reader_.get());
  return group;
}

void exchangeClientSlot::Set(std::shared_ptr<TokenExchangeServiceClient> client) {
  std::lock_guard lock(mu_);
  client_ = std::move(client);
}

Result<std::shared_ptr<TokenExchangeServiceClient>> exchangeClientSlot::Get(const char* missing) {
  std::lock_guard lock(mu_);
  if (!client_ && fn_) {
    auto client = fn_();
    if (!client.ok()) return errors::Wrap(client.error(), "get token exchange client");
    client_ = *client;
  }
  if (!client_) return errors::New(missing);
  return client_;
}

Result<BearerToken> ExchangeableBearerTokener::BearerToken(const Context& ctx) {
  const auto start = now_();
  auto fail = [&](tarvix::Error err) -> Result<auth::BearerToken> {
    metrics_.tokenAcquireError(ctx, this, since(start, now_()), 0);
    return err;
  };
  auto client = client_.Get("tokenService client is not defined");
  if (!client.ok()) return fail(client.error());
  const auto issued = now_();
  auto request = creds_->GetExchangeTokenRequest(ctx);
  if (!request.ok()) return fail(request.error());
  auto response = (*client)->Exchange(ctx, toProto(*request), Disable());
  if (!response.ok()) return fail(errors::Wrap(response.error(), "exchange token"));
  if (text::ToLower(response->token_type()) != "bearer") {
    return fail(errors::New("unsupported token received: expected Bearer, received " +
                            text::Quote(response->token_type())));
  }
  secrets::HeldSecrets().Add(response->access_token());
  auth::BearerToken token{response->access_token(), issued + std::chrono::seconds(response->expires_in())};
  metrics_.tokenAcquireSuccess(ctx, this, since(start, now_()), 0, token, issued);
  return token;
}

LogGroup ExchangeableBearerTokener::LogValue() const {
  LogGroup group = {{"type", "ExchangeableBearerTokener"}};
  AppendObject(group, "requester", creds_.get());
  return group;
}

Result<BearerToken> ExchangeImpersonatedBearerTokener::BearerToken(const Context& ctx) {
  const auto start = now_();
  auto fail = [&](tarvix::Error err) -> Result<auth::BearerToken> {
    metrics_.tokenAcquireError(ctx, this, since(start, now_()), 0);
    return err;
  };
  auto client = client_.Get("token exchange client is not set");
  if (!client.ok()) return fail(client.error());
  auto own = tokener_->BearerToken(ctx);
  if (!own.ok()) return fail(own.error());
  auto exchange = [&](const auth::BearerToken& actor) {
    return (*client)->Exchange(ctx, toProto({serviceAccountID_, kSubjectIdentifierType, actor.Token, kAccessTokenType}),
                               Disable());
  };
  auto issued = now_();
  auto response = exchange(*own);
  if (!response.ok() && status::CodeFromError(response.error()) == status::Code::Unauthenticated) {
    // The caller's own token was refused: let its provider renew it once.
    if (tarvix::Error handled = tokener_->HandleError(ctx, *own, response.error())) return fail(handled);
    auto renewed = tokener_->BearerToken(ctx);
    if (!renewed.ok()) return fail(renewed.error());
    issued = now_();
    response = exchange(*renewed);
  }
  if (!response.ok()) return fail(errors::Wrap(response.error(), "exchange impersonated token"));
  secrets::HeldSecrets().Add(response->access_token());
  auth::BearerToken token{response->access_token(), issued + std::chrono::seconds(response->expires_in())};
  metrics_.tokenAcquireSuccess(ctx, this, since(start, now_()), 0, token, issued);
  return token;
}

std::pair<std::chrono::nanoseconds, bool> ExchangeImpersonatedBearerTokener::AcquisitionBudget() const {
  auto [budget, ok] = WrappedAcquisitionBudget(tokener_);
  if (!ok || budget <= std::chrono::nanoseconds::zero()) return {std::chrono::nanoseconds::zero(), false};
  constexpr auto extra = std::chrono::seconds(5);
  if (budget > std::chrono::nanoseconds::max() - extra) return {std::chrono::nanoseconds::max(), true};
  return {budget + extra, true};
}

void ExchangeImpersonatedBearerTokener::SetMetrics(std::shared_ptr<Metrics> metrics) {
  metrics_.Store(metrics);
  if (auto* setter = dynamic_cast<MetricsSetter*>(tokener_.get())) setter->SetMetrics(metrics);
}

LogGroup ExchangeImpersonatedBearerTokener::LogValue() const {
  LogGroup group = {{"type", "ExchangeImpersonatedBearerTokener"}};
  AppendObject(group, "tokener", tokener_.get());
  group.push_back({"service_account_id", serviceAccountID_});
  return group;
}

}  // namespace tarvix::auth
