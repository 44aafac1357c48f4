#include "sdk/auth/authenticator.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "sdk/metadata/metadata.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::auth {
namespace {

using metadata::MD;

TEST(PropagateAuthorizationHeader, SendsTheServedRequestsCredentials) {
  struct Case {
    std::string name;
    std::optional<MD> incoming;  // none: the context serves no request
    std::optional<MD> outgoing;  // none: the caller set no outgoing metadata
    MD want;
  };
  const std::vector<Case> cases = {
      {"one value", MD{{"authorization", {"Bearer in"}}}, std::nullopt, MD{{"authorization", {"Bearer in"}}}},
      {"every value in order", MD{{"authorization", {"Bearer a", "Bearer b"}}}, std::nullopt,
       MD{{"authorization", {"Bearer a", "Bearer b"}}}},
      {"earlier values replaced, other keys kept", MD{{"authorization", {"Bearer in"}}},
       MD{{"authorization", {"Bearer old", "Bearer older"}}, {"x-trace", {"t"}}},
       MD{{"authorization", {"Bearer in"}}, {"x-trace", {"t"}}}},
      {"only the credentials cross", MD{{"authorization", {"Bearer in"}}, {"x-request-id", {"r"}}}, std::nullopt,
       MD{{"authorization", {"Bearer in"}}}},
      {"no incoming credentials", MD{{"x-request-id", {"r"}}}, MD{{"authorization", {"Bearer old"}}},
       MD{{"authorization", {"Bearer old"}}}},
      {"an empty incoming list", MD{{"authorization", {}}}, MD{{"x-trace", {"t"}}}, MD{{"x-trace", {"t"}}}},
      {"no request served", std::nullopt, MD{{"x-trace", {"t"}}}, MD{{"x-trace", {"t"}}}},
      {"nothing at all", std::nullopt, std::nullopt, MD{}},
  };
  for (const auto& c : cases) {
    Context ctx = Context::Background();
    if (c.incoming) ctx = metadata::ContextWithIncoming(ctx, *c.incoming);
    if (c.outgoing) ctx = metadata::ContextWithOutgoing(ctx, *c.outgoing);
    PropagateAuthorizationHeader propagate;
    auto got = propagate.Auth(ctx);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(metadata::OutgoingFromContext(*got), c.want) << c.name;
    EXPECT_EQ(metadata::OutgoingFromContext(ctx), c.outgoing.value_or(MD{})) << c.name << ": caller's context changed";
  }
}

class OneToken : public BearerTokener {
 public:
  explicit OneToken(std::string token = "sent-token-of-auth-test") : token_(std::move(token)) {}
  Result<auth::BearerToken> BearerToken(const Context&) override { return auth::BearerToken{token_, {}}; }
  tarvix::Error HandleError(const Context&, const auth::BearerToken&, const tarvix::Error& err) override { return err; }

 private:
  std::string token_;
};

// A token gRPC cannot send (it sends printable ASCII only) fails before the
// call, without its text, where gRPC failed the call as an internal error.
TEST(AuthenticatorFromBearerTokener, RefusesATokenAHeaderCannotCarry) {
  struct Case {
    std::string token;
    bool sent;
  };
  const std::vector<Case> cases = {
      {"tok\u00e9n", false}, {"ab\xff", false}, {"a\nb", false}, {"a\tb", false}, {"a\x7f", false},
      {"tv1.AZ-az_09~+/= !x", true},
  };
  for (const Case& c : cases) {
    AuthenticatorFromBearerTokener authenticator(std::make_shared<OneToken>(c.token));
    auto got = authenticator.Auth(Context::Background());
    if (c.sent) {
      ASSERT_TRUE(got.ok()) << c.token << ": " << got.error().Message();
      EXPECT_EQ(metadata::OutgoingFromContext(*got), (MD{{"authorization", {"Bearer " + c.token}}}));
      continue;
    }
    ASSERT_FALSE(got.ok()) << c.token;
    EXPECT_EQ(got.error().Message(), "the token holds characters a request header cannot carry");
  }
}

// gRPC's traces are cleared of the tokens a call sends, whichever way the
// call is authenticated.
TEST(Authenticators, HoldTheTokensTheySend) {
  AuthenticatorFromBearerTokener fromTokener(std::make_shared<OneToken>());
  ASSERT_TRUE(fromTokener.Auth(Context::Background()).ok());
  PropagateAuthorizationHeader propagate;
  const Context serving = metadata::ContextWithIncoming(
      Context::Background(), MD{{"authorization", {"Bearer  served-token-of-auth-test"}}});
  ASSERT_TRUE(propagate.Auth(serving).ok());
  EXPECT_EQ(secrets::HeldSecrets().Hide("sent-token-of-auth-test Bearer served-token-of-auth-test"),
            "**HIDDEN** Bearer **HIDDEN**");
}

}  // namespace
}  // namespace tarvix::auth
