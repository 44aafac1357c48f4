#include "sdk/auth/interceptor.h"

#include <gtest/gtest.h>

#include <deque>

#include "sdk/auth/errors/errors.h"
#include "sdk/pipeline/fake_invoker_test.h"
#include "sdk/serviceerror/serviceerror.h"
#include "sdk/status/status.h"
#include "sdk/logging/recording_handler_test.h"

namespace tarvix::auth {
namespace {

using pipeline::testing::CallOnce;
using pipeline::testing::FakeInvoker;

// Hands out "t1", "t2", ...; HandleError answers from a script.
class fakeTokener : public BearerTokener {
 public:
  Result<auth::BearerToken> BearerToken(const Context&) override {
    if (fail) return errors::New("no token");
    return auth::BearerToken{"t" + std::to_string(++issued), {}};
  }
  tarvix::Error HandleError(const Context&, const auth::BearerToken& token, const tarvix::Error& err) override {
    handled.push_back(token.Token);
    if (handleAnswer == "same") return err;
    if (handleAnswer == "retry") return tarvix::Error();
    return errors::New(handleAnswer);
  }
  int issued = 0;
  bool fail = false;
  std::string handleAnswer = "same";
  std::vector<std::string> handled;
};

tarvix::Error unauthenticated() { return status::NewError(status::Code::Unauthenticated, "expired"); }

TEST(AuthInterceptorTest, Selection) {
  auto tokener = std::make_shared<fakeTokener>();
  auto a = std::make_shared<AuthenticatorFromBearerTokener>(tokener);
  struct Case {
    std::string name;
    std::map<std::string, std::shared_ptr<Authenticator>> selectors;
    bool explicitSelection;
    pipeline::CallOptions opts;
    std::string authorization;  // sent, or "" for none
    std::string error;
  };
  const std::vector<Case> cases = {
      {"the only authenticator", {{"default", a}}, false, {}, "Bearer t1", ""},
      {"named", {{"default", a}, {"other", a}}, false, Selector("other"), "Bearer t2", ""},
      {"disabled", {{"default", a}}, false, Disable(), "", ""},
      {"missing selector with several", {{"default", a}, {"other", a}}, false, {}, "",
       "missing auth selector call option"},
      {"missing selector when explicit", {{"default", a}}, true, {}, "", "missing auth selector call option"},
      {"unknown name", {{"default", a}, {"other", a}}, false, Selector("x"), "",
       "unknown authenticator \"x\", known names are [default, other]"},
      {"two selectors", {{"default", a}}, false, Selector("b", Selector("a")), "", "ambiguous selectors a and b"},
  };
  for (const auto& c : cases) {
    FakeInvoker fake;
    const auto invoker =
        pipeline::Chain({UnaryClientInterceptor(sdklog::Logger(), c.selectors, c.explicitSelection)}, fake.Invoker());
    const tarvix::Error err = CallOnce(invoker, Context::Background(), c.opts);
    if (!c.error.empty()) {
      EXPECT_EQ(err.Message(), c.error) << c.name;
      const auto* authErr = errors::As<auth::Error>(err);
      ASSERT_NE(authErr, nullptr) << c.name;
      EXPECT_NE(errors::As<serviceerror::Error>(authErr->Cause()), nullptr) << c.name << ": converted first";
      EXPECT_TRUE(fake.Attempts().empty()) << c.name;
      continue;
    }
    ASSERT_FALSE(err) << c.name << ": " << err.Message();
    ASSERT_EQ(fake.Attempts().size(), 1u) << c.name;
    EXPECT_EQ(metadata::First(fake.Attempts()[0].outgoing, "Authorization"), c.authorization) << c.name;
  }
}

TEST(AuthInterceptorTest, AuthenticationFailures) {
  struct Case {
    std::string name;
    bool tokenFails;
    std::vector<tarvix::Error> results;
    std::string handleAnswer;
    std::vector<std::string> sent;  // authorization of each attempt
    std::string error;              // "" for success
    bool authError;
  };
  const std::vector<Case> cases = {
      {"token unavailable", true, {}, "same", {}, "get auth data on the client: no token", true},
      {"renewed after unauthenticated", false, {unauthenticated()}, "retry", {"Bearer t1", "Bearer t2"}, "", false},
      {"provider gives up", false, {unauthenticated()}, "same", {"Bearer t1"},
       "rpc error: code = Unauthenticated desc = expired", false},
      {"handling fails", false, {unauthenticated()}, "cache locked", {"Bearer t1"},
       "handle error: cache locked", true},
      {"other failures are not handled", false, {status::NewError(status::Code::NotFound, "x")}, "retry",
       {"Bearer t1"}, "rpc error: code = NotFound desc = x", false},
      {"renewed once only", false, {unauthenticated(), unauthenticated()}, "retry", {"Bearer t1", "Bearer t2"},
       "rpc error: code = Unauthenticated desc = expired", false},
  };
  for (const auto& c : cases) {
    auto tokener = std::make_shared<fakeTokener>();
    tokener->fail = c.tokenFails;
    tokener->handleAnswer = c.handleAnswer;
    FakeInvoker fake(c.results);
    auto handler = std::make_shared<sdklog::RecordingHandler>();
    const auto invoker = pipeline::Chain(
        {UnaryClientInterceptor(sdklog::Logger(handler),
                                {{"default", std::make_shared<AuthenticatorFromBearerTokener>(tokener)}}, false)},
        fake.Invoker());
    const tarvix::Error err = CallOnce(invoker, Context::Background());
    EXPECT_EQ(err.Message(), c.error) << c.name;
    EXPECT_EQ(errors::As<auth::Error>(err) != nullptr, c.authError) << c.name;
    std::vector<std::string> sent;
    for (const auto& a : fake.Attempts()) sent.push_back(metadata::First(a.outgoing, kAuthorizationKey));
    EXPECT_EQ(sent, c.sent) << c.name;
    if (c.sent.size() == 2) {
      EXPECT_EQ(tokener->handled, std::vector<std::string>{"t1"}) << c.name;
      EXPECT_EQ(handler->Find("retry grpc call with new credentials").size(), 1u) << c.name;
    }
  }
}

// Forwarded credentials cannot be renewed here: whatever the server answers
// is the caller's, after one attempt.
TEST(AuthInterceptorTest, PropagatedCredentials) {
  struct Case {
    std::string name;
    tarvix::Error result;
  };
  const std::vector<Case> cases = {
      {"accepted", tarvix::Error()},
      {"unauthenticated", unauthenticated()},
      {"permission denied", status::NewError(status::Code::PermissionDenied, "no")},
  };
  for (const auto& c : cases) {
    FakeInvoker fake({c.result});
    const auto invoker = pipeline::Chain(
        {UnaryClientInterceptor(sdklog::Logger(), {{"default", std::make_shared<PropagateAuthorizationHeader>()}},
                                false)},
        fake.Invoker());
    const Context serving =
        metadata::ContextWithIncoming(Context::Background(), {{"authorization", {"Bearer caller"}}});
    const tarvix::Error err = CallOnce(invoker, serving);
    EXPECT_EQ(err, c.result) << c.name << ": " << err.Message();
    ASSERT_EQ(fake.Attempts().size(), 1u) << c.name;
    EXPECT_EQ(metadata::Get(fake.Attempts()[0].outgoing, kAuthorizationKey), std::vector<std::string>{"Bearer caller"})
        << c.name;
  }
}

}  // namespace
}  // namespace tarvix::auth
