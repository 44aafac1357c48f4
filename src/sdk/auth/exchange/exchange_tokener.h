// Tokens obtained from the IAM token exchange (RFC 8693): a service
// account's signed assertion or a federated identity token is traded for an
// access token. The tokener keeps no token; caching belongs to the layers
// above it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "sdk/auth/exchange/service_account.h"
#include "sdk/auth/tokener/cached_tokener.h"
#include "sdk/auth/tokener/log_value.h"
#include "sdk/auth/tokener/metrics.h"
#include "sdk/auth/tokener/tokener.h"
#include "sdk/services/tarvix/iam/v1/token_exchange_service.h"

namespace tarvix::auth {

using TokenExchangeServiceClient = services::iam::v1::TokenExchangeService;
// Supplies the exchange client when it is first needed.
using TokenExchangeClientFunc = std::function<Result<std::shared_ptr<TokenExchangeServiceClient>>()>;

inline constexpr const char* kGrantTypeTokenExchange = "urn:ietf:params:oauth:grant-type:token-exchange";
inline constexpr const char* kAccessTokenType = "urn:ietf:params:oauth:token-type:access_token";
inline constexpr const char* kJWTTokenType = "urn:ietf:params:oauth:token-type:jwt";
inline constexpr const char* kSubjectIdentifierType = "urn:tarvix:params:oauth:token-type:subject_identifier";

// The fields of an exchange request that the requesters fill.
struct ExchangeRequest {
  std::string SubjectToken;
  std::string SubjectTokenType;
  std::string ActorToken;
  std::string ActorTokenType;
};

class ExchangeTokenRequester {
 public:
  virtual ~ExchangeTokenRequester() = default;
  virtual Result<ExchangeRequest> GetExchangeTokenRequest(const Context& ctx) = 0;
};

// An identity token issued by an outside identity provider.
struct FederatedCredentials {
  std::string Token;
  LogGroup LogValue() const;
};

class FederatedCredentialsReader {
 public:
  virtual ~FederatedCredentialsReader() = default;
  virtual Result<auth::FederatedCredentials> GetFederatedCredentials() = 0;
};

// Reads the whole file on every call, unchanged (no trimming).
class FileFederatedCredentialsReader : public FederatedCredentialsReader, public LogValuer {
 public:
  explicit FileFederatedCredentialsReader(std::string filePath) : filePath_(std::move(filePath)) {}
  Result<auth::FederatedCredentials> GetFederatedCredentials() override;
  LogGroup LogValue() const override { return {{"type", "FileFederatedCredentialsReader"}, {"path", filePath_}}; }

 private:
  std::string filePath_;
};

// A fresh signed assertion for every request.
class ServiceAccountExchangeTokenRequester : public ExchangeTokenRequester, public LogValuer {
 public:
  ServiceAccountExchangeTokenRequester(std::shared_ptr<ServiceAccountReader> account, SystemClock now)
      : account_(std::move(account)), now_(std::move(now)) {}
  Result<ExchangeRequest> GetExchangeTokenRequest(const Context& ctx) override;
  LogGroup LogValue() const override;

 private:
  std::shared_ptr<ServiceAccountReader> account_;
  SystemClock now_;
};

// The service account as the subject, the outside token as the actor.
class FederatedCredentialsTokenRequester : public ExchangeTokenRequester, public LogValuer {
 public:
  FederatedCredentialsTokenRequester(std::string serviceAccountID, std::shared_ptr<FederatedCredentialsReader> reader)
      : serviceAccountID_(std::move(serviceAccountID)), reader_(std::move(reader)) {}
  Result<ExchangeRequest> GetExchangeTokenRequest(const Context& ctx) override;
  LogGroup LogValue() const override;

 private:
  std::string serviceAccountID_;
  std::shared_ptr<FederatedCredentialsReader> reader_;
};

// The exchange client, set once: given, or asked of the supplier on first use.
class exchangeClientSlot {
 public:
  explicit exchangeClientSlot(TokenExchangeClientFunc fn) : fn_(std::move(fn)) {}
  void Set(std::shared_ptr<TokenExchangeServiceClient> client);
  // The error missing when there is neither a client nor a supplier.
  Result<std::shared_ptr<TokenExchangeServiceClient>> Get(const char* missing);

 private:
  std::mutex mu_;
  std::shared_ptr<TokenExchangeServiceClient> client_;
  TokenExchangeClientFunc fn_;
};

class ExchangeableBearerTokener : public BearerTokener,
                                  public TypedTokener,
                                  public MetricsSetter,
                                  public LogValuer {
 public:
  ExchangeableBearerTokener(std::shared_ptr<ExchangeTokenRequester> creds, TokenExchangeClientFunc clientFunc,
                            SystemClock now)
      : creds_(std::move(creds)), client_(std::move(clientFunc)), now_(std::move(now)) {}
  Result<auth::BearerToken> BearerToken(const Context& ctx) override;
  // Nothing to drop: asks the caller to try again.
  tarvix::Error HandleError(const Context&, const auth::BearerToken&, const tarvix::Error&) override {
    return tarvix::Error();
  }
  std::string Type() const override { return "token-exchange"; }
  void SetClient(std::shared_ptr<TokenExchangeServiceClient> client) { client_.Set(std::move(client)); }
  void SetMetrics(std::shared_ptr<Metrics> metrics) override { metrics_.Store(std::move(metrics)); }
  LogGroup LogValue() const override;

 private:
  AtomicMetrics metrics_;
  std::shared_ptr<ExchangeTokenRequester> creds_;
  exchangeClientSlot client_;
  SystemClock now_;
};

// Trades the wrapped provider's own token for one of another service account.
class ExchangeImpersonatedBearerTokener : public BearerTokener,
                                          public TypedTokener,
                                          public Wrapper,
                                          public AcquisitionBudgetProvider,
                                          public MetricsSetter,
                                          public LogValuer {
 public:
  ExchangeImpersonatedBearerTokener(std::string serviceAccountID, std::shared_ptr<BearerTokener> tokener,
                                    TokenExchangeClientFunc clientFunc, SystemClock now)
      : serviceAccountID_(std::move(serviceAccountID)),
        tokener_(std::move(tokener)),
        client_(std::move(clientFunc)),
        now_(std::move(now)) {}
  Result<auth::BearerToken> BearerToken(const Context& ctx) override;
  tarvix::Error HandleError(const Context&, const auth::BearerToken&, const tarvix::Error&) override {
    return tarvix::Error();
  }
  std::string Type() const override { return "impersonated"; }
  std::shared_ptr<BearerTokener> Unwrap() const override { return tokener_; }
  // The wrapped budget plus 5 s (saturating); (0, false) without one.
  std::pair<std::chrono::nanoseconds, bool> AcquisitionBudget() const override;
  void SetMetrics(std::shared_ptr<Metrics> metrics) override;
  LogGroup LogValue() const override;

 private:
  AtomicMetrics metrics_;
  std::string serviceAccountID_;
  std::shared_ptr<BearerTokener> tokener_;
  exchangeClientSlot client_;
  SystemClock now_;
};

SystemClock SystemNow();

}  // namespace tarvix::auth
