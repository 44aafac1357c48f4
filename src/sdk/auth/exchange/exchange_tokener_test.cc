#include "sdk/auth/exchange/exchange_tokener.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "base/fs/testing_tempdir.h"
#include "sdk/auth/exchange/jwt.h"
#include "sdk/auth/tokener/testing.h"
#include "base/secrets/secret_registry.h"
#include "sdk/status/status.h"
#include "tarvix/iam/v1/token_service.pb.h"
#include "testing/credfake/keys.h"

namespace tarvix::auth::exchange_tokener_test {
namespace {

namespace pb = tarvix::iam::v1;
using testing::FakeTokener;
using testing::Token;
const Context bg = Context::Background();

// Records every exchange and answers from a script (the last answer repeats).
class FakeExchange : public TokenExchangeServiceClient {
 public:
  Result<pb::CreateTokenResponse> Exchange(const Context&, const pb::ExchangeTokenRequest& request,
                                           const pipeline::CallOptions& opts) override {
    std::lock_guard lock(mu);
    requests.push_back(request);
    authDisabled.push_back(opts.authDisabled);
    Result<pb::CreateTokenResponse> answer = answers.front();
    if (answers.size() > 1) answers.erase(answers.begin());
    return answer;
  }
  static pb::CreateTokenResponse response(std::string token, std::string type = "Bearer", int64_t expiresIn = 3600) {
    pb::CreateTokenResponse r;
    r.set_access_token(std::move(token));
    r.set_token_type(std::move(type));
    r.set_expires_in(expiresIn);
    return r;
  }
  std::mutex mu;
  std::vector<Result<pb::CreateTokenResponse>> answers{response("exchanged")};
  std::vector<pb::ExchangeTokenRequest> requests;
  std::vector<bool> authDisabled;
};

class StaticRequester : public ExchangeTokenRequester {
 public:
  Result<ExchangeRequest> GetExchangeTokenRequest(const Context&) override {
    return ExchangeRequest{"subject", kJWTTokenType, "", ""};
  }
};

TokenExchangeClientFunc supply(std::shared_ptr<FakeExchange> fake) {
  return [fake]() -> Result<std::shared_ptr<TokenExchangeServiceClient>> { return std::shared_ptr<TokenExchangeServiceClient>(fake); };
}

TEST(ExchangeableBearerTokener, TokenTypesAndLifetimes) {
  const auto t0 = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
  struct Case {
    const char* name;
    pb::CreateTokenResponse response;
    std::string wantErr;
    std::chrono::seconds wantLifetime;
  };
  const Case cases[] = {
      {"Bearer", FakeExchange::response("a"), "", std::chrono::seconds(3600)},
      {"capitals", FakeExchange::response("a", "BEARER"), "", std::chrono::seconds(3600)},
      {"mixed case", FakeExchange::response("a", "bEaReR", 0), "", std::chrono::seconds(0)},
      {"other type", FakeExchange::response("a", "MAC"), "unsupported token received: expected Bearer, received \"MAC\"",
       {}},
      {"empty type", FakeExchange::response("a", ""), "unsupported token received: expected Bearer, received \"\"", {}},
  };
  for (const Case& c : cases) {
    auto fake = std::make_shared<FakeExchange>();
    fake->answers = {c.response};
    ExchangeableBearerTokener tokener(std::make_shared<StaticRequester>(), supply(fake), [t0] { return t0; });
    auto got = tokener.BearerToken(bg);
    if (!c.wantErr.empty()) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), c.wantErr) << c.name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name;
    EXPECT_EQ(got->ExpiresAt, t0 + c.wantLifetime) << c.name;
    ASSERT_EQ(fake->requests.size(), 1u);
    EXPECT_TRUE(fake->authDisabled[0]) << "the exchange carries no authorization of its own";
    EXPECT_EQ(fake->requests[0].grant_type(), kGrantTypeTokenExchange);
    EXPECT_EQ(fake->requests[0].requested_token_type(), kAccessTokenType);
  }
}

TEST(ExchangeableBearerTokener, ClientSupplier) {
  auto fake = std::make_shared<FakeExchange>();
  int asked = 0;
  ExchangeableBearerTokener tokener(
      std::make_shared<StaticRequester>(),
      [&]() -> Result<std::shared_ptr<TokenExchangeServiceClient>> {
        if (++asked == 1) return errors::New("SDK is not initialized");
        return std::shared_ptr<TokenExchangeServiceClient>(fake);
      },
      SystemNow());
  EXPECT_EQ(tokener.BearerToken(bg).error().Message(), "get token exchange client: SDK is not initialized");
  EXPECT_TRUE(tokener.BearerToken(bg).ok());
  EXPECT_TRUE(tokener.BearerToken(bg).ok());
  EXPECT_EQ(asked, 2) << "the client is kept once obtained";

  ExchangeableBearerTokener none(std::make_shared<StaticRequester>(), nullptr, SystemNow());
  EXPECT_EQ(none.BearerToken(bg).error().Message(), "tokenService client is not defined");

  auto failing = std::make_shared<FakeExchange>();
  failing->answers = {status::NewError(status::Code::Unauthenticated, "bad assertion")};
  ExchangeableBearerTokener refused(std::make_shared<StaticRequester>(), supply(failing), SystemNow());
  auto err = refused.BearerToken(bg).error();
  EXPECT_EQ(err.Message().rfind("exchange token: ", 0), 0u);
  EXPECT_EQ(status::CodeFromError(err), status::Code::Unauthenticated);
}

TEST(ExchangeRequesters, Forms) {
  fs::testing::TempDir dir;
  std::ofstream(dir / "federated.jwt") << "eyJhbGciOi.eyJzdWIi.c2ln\n";
  const auto key = credfake::GenerateRSAKey();
  struct Case {
    const char* name;
    std::shared_ptr<ExchangeTokenRequester> requester;
    std::string subjectType;
    std::string actor;
    std::string actorType;
  };
  const Case cases[] = {
      {"service account",
       std::make_shared<ServiceAccountExchangeTokenRequester>(
           std::make_shared<PrivateKeyParser>(key.privatePKCS8, "kid-1", "sa-1"), SystemNow()),
       kJWTTokenType, "", ""},
      {"federated credentials",
       std::make_shared<FederatedCredentialsTokenRequester>(
           "sa-1", std::make_shared<FileFederatedCredentialsReader>(dir / "federated.jwt")),
       kSubjectIdentifierType, "eyJhbGciOi.eyJzdWIi.c2ln\n", kJWTTokenType},
  };
  for (const Case& c : cases) {
    auto fake = std::make_shared<FakeExchange>();
    ExchangeableBearerTokener tokener(c.requester, supply(fake), SystemNow());
    ASSERT_TRUE(tokener.BearerToken(bg).ok()) << c.name;
    const auto& req = fake->requests.at(0);
    EXPECT_EQ(req.subject_token_type(), c.subjectType) << c.name;
    EXPECT_EQ(req.actor_token(), c.actor) << c.name;
    EXPECT_EQ(req.actor_token_type(), c.actorType) << c.name;
    if (c.subjectType == kJWTTokenType) {
      EXPECT_TRUE(credfake::VerifyRS256(req.subject_token(), key.publicPEM)) << c.name;
    } else {
      EXPECT_EQ(req.subject_token(), "sa-1") << c.name;
    }
  }
  FederatedCredentialsTokenRequester missing("sa", std::make_shared<FileFederatedCredentialsReader>(dir / "none"));
  EXPECT_EQ(missing.GetExchangeTokenRequest(bg).error().Message().rfind("get federated credentials: read file: ", 0),
            0u);
}

// gRPC's traces are cleared of what an exchange sends and receives; the
// account it names is no secret and stays readable.
TEST(ExchangeTokeners, HoldTheSecretsOfAnExchange) {
  const auto key = credfake::GenerateRSAKey();
  auto signing = std::make_shared<FakeExchange>();
  signing->answers = {FakeExchange::response("exchanged-token-of-held-test")};
  ExchangeableBearerTokener exchanged(
      std::make_shared<ServiceAccountExchangeTokenRequester>(
          std::make_shared<PrivateKeyParser>(key.privatePKCS8, "kid-held", "serviceaccount-e00heldsa"), SystemNow()),
      supply(signing), SystemNow());
  ASSERT_TRUE(exchanged.BearerToken(bg).ok());
  auto impersonating = std::make_shared<FakeExchange>();
  impersonating->answers = {FakeExchange::response("impersonated-token-of-held-test")};
  ExchangeImpersonatedBearerTokener impersonated(
      "serviceaccount-e00heldimp",
      std::make_shared<FakeTokener>(std::vector<Result<BearerToken>>{Token("own-token-of-held-test")}),
      supply(impersonating), SystemNow());
  ASSERT_TRUE(impersonated.BearerToken(bg).ok());

  struct Case {
    const char* name;
    std::string value;
    bool held;
  };
  const Case cases[] = {
      {"the signed assertion", signing->requests.at(0).subject_token(), true},
      {"the private key", key.privatePKCS8, true},
      {"the exchanged token", "exchanged-token-of-held-test", true},
      {"the caller's own token", "own-token-of-held-test", true},
      {"the impersonated token", "impersonated-token-of-held-test", true},
      {"the impersonated account", "serviceaccount-e00heldimp", false},
  };
  for (const Case& c : cases) {
    // The line break that ends the key's text is found as no part of it.
    const std::string hidden = std::string("**HIDDEN**") + (c.value.ends_with('\n') ? "\n" : "");
    EXPECT_EQ(secrets::HeldSecrets().Hide(c.value), c.held ? hidden : c.value) << c.name;
  }
}

TEST(Impersonation, Exchanges) {
  const tarvix::Error unauthenticated = status::NewError(status::Code::Unauthenticated, "expired");
  struct Case {
    const char* name;
    std::vector<Result<pb::CreateTokenResponse>> answers;
    tarvix::Error handleResult;
    size_t wantExchanges;
    std::string wantErrPrefix;
    int wantHandled;
  };
  const Case cases[] = {
      {"first exchange works", {FakeExchange::response("imp", "")}, {}, 1, "", 0},
      {"own token refused once", {unauthenticated, FakeExchange::response("imp")}, {}, 2, "", 1},
      {"own token refused twice", {unauthenticated, unauthenticated}, {}, 2, "exchange impersonated token: ", 1},
      {"permission denied", {status::NewError(status::Code::PermissionDenied, "no")}, {}, 1,
       "exchange impersonated token: ", 0},
      {"own provider cannot renew", {unauthenticated}, errors::New("stands"), 1, "stands", 1},
  };
  for (const Case& c : cases) {
    auto fake = std::make_shared<FakeExchange>();
    fake->answers = c.answers;
    auto own = std::make_shared<FakeTokener>(std::vector<Result<BearerToken>>{Token("own-1"), Token("own-2")});
    own->handleResult = c.handleResult;
    ExchangeImpersonatedBearerTokener tokener("sa-target", own, supply(fake), SystemNow());
    auto got = tokener.BearerToken(bg);
    EXPECT_EQ(fake->requests.size(), c.wantExchanges) << c.name;
    EXPECT_EQ(own->handled.load(), c.wantHandled) << c.name;
    if (c.wantErrPrefix.empty()) {
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
      EXPECT_EQ(got->Token, "imp") << c.name;
    } else {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message().rfind(c.wantErrPrefix, 0), 0u) << c.name << ": " << got.error().Message();
    }
    const auto& first = fake->requests.at(0);
    EXPECT_EQ(first.subject_token(), "sa-target") << c.name;
    EXPECT_EQ(first.subject_token_type(), kSubjectIdentifierType) << c.name;
    EXPECT_EQ(first.actor_token(), "own-1") << c.name;
    EXPECT_EQ(first.actor_token_type(), kAccessTokenType) << c.name;
    if (c.wantExchanges == 2) EXPECT_EQ(fake->requests[1].actor_token(), "own-2") << c.name;
    for (bool disabled : fake->authDisabled) EXPECT_TRUE(disabled) << c.name;
  }
}

// A provider with a fixed acquisition budget.
class Budgeted : public FakeTokener, public AcquisitionBudgetProvider {
 public:
  explicit Budgeted(std::chrono::nanoseconds b) : budget(b) {}
  std::pair<std::chrono::nanoseconds, bool> AcquisitionBudget() const override { return {budget, true}; }
  std::chrono::nanoseconds budget;
};

TEST(Impersonation, AcquisitionBudget) {
  struct Case {
    const char* name;
    std::shared_ptr<BearerTokener> inner;
    std::pair<std::chrono::nanoseconds, bool> want;
  };
  const Case cases[] = {
      {"ten minutes", std::make_shared<Budgeted>(std::chrono::minutes(10)),
       {std::chrono::minutes(10) + std::chrono::seconds(5), true}},
      {"no budget", std::make_shared<FakeTokener>(), {std::chrono::nanoseconds::zero(), false}},
      {"saturates", std::make_shared<Budgeted>(std::chrono::nanoseconds::max() - std::chrono::seconds(1)),
       {std::chrono::nanoseconds::max(), true}},
  };
  for (const Case& c : cases) {
    ExchangeImpersonatedBearerTokener tokener("sa", c.inner, nullptr, SystemNow());
    EXPECT_EQ(tokener.AcquisitionBudget(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::auth::exchange_tokener_test
