/*
 * Checks bearer tokens, their display and the providers stacked around them. Fake providers are
 * given their answers up front, and RecordingMetrics turns metric calls into text lines that are
 * compared as a whole list, so an extra or missing metric fails as well. Most tests build a small
 * stack, make one BearerToken call on its top and then look at what the recorder saw. The option
 * tests put a wrapper without any setters on top, which forces the option to travel inward.
 */
#include <gtest/gtest.h>

#include "sdk/logging/recording_handler_test.h"
#include "sdk/auth/tokener/basic_tokeners.h"
#include "sdk/auth/tokener/cached_tokener.h"
#include "sdk/auth/tokener/testing.h"
#include "sdk/auth/tokener/token_display.h"
#include "sdk/proto/tokensanitizer/tokensanitizer.h"

namespace tarvix::auth {
namespace {

using testing::FakeTokener;
using testing::RecordingMetrics;
using testing::Token;
using std::chrono::seconds;
using TimePoint = std::chrono::system_clock::time_point;

// Prefix, payload and signature joined by a dot, the shape in which the sanitizer replaces the
// signature with "**". The word SIGNATURE can then be searched for in any text that must not hold
// it.
const std::string kAccess = std::string(tokensanitizer::kAccessTokenPrefix) + "PAYLOAD.SIGNATURE";

// A wrapper that takes neither logger nor metrics.
class PlainWrapper : public BearerTokener, public Wrapper {
 public:
  // The provider must not be null, because both calls below go straight through t_.
  explicit PlainWrapper(std::shared_ptr<BearerTokener> t) : t_(std::move(t)) {}
  Result<auth::BearerToken> BearerToken(const Context& ctx) override { return t_->BearerToken(ctx); }
  tarvix::Error HandleError(const Context& ctx, const auth::BearerToken& tok, const tarvix::Error& e) override {
    return t_->HandleError(ctx, tok, e);
  }
  // Gives the option and type walks their way inward, as this class has neither a setter nor a
  // Type of its own.
  std::shared_ptr<BearerTokener> Unwrap() const override { return t_; }

 private:
  std::shared_ptr<BearerTokener> t_;
};

TEST(BearerToken, ExpiryAndEquality) {
  const TimePoint now = std::chrono::system_clock::now();
  struct Case {
    const char* name;
    BearerToken token;
    bool expired;
  };
  // The limit is strict: a token whose expiry equals now is still valid, and one nanosecond
  // earlier it is expired. A token without an expiry never expires.
  const Case cases[] = {
      {"no expiry", Token("a"), false},
      {"expiry now", Token("a", now), false},
      {"one nanosecond before now", Token("a", now - std::chrono::nanoseconds(1)), true},
      {"future", Token("a", now + seconds(5)), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.token.IsExpired(now), c.expired) << c.name;
  // Equality covers both the text and the expiry: the same text one second apart is unequal, and
  // two tokens without an expiry match on text alone.
  EXPECT_TRUE(Token("a", now).Equal(Token("a", now)));
  EXPECT_FALSE(Token("a", now).Equal(Token("a", now + seconds(1))));
  EXPECT_TRUE(Token("a").Equal(Token("a")));
  EXPECT_FALSE(Token("a").Equal(Token("b")));
}

TEST(BearerToken, DisplayNeverHoldsTheToken) {
  const TimePoint now = std::chrono::system_clock::now();
  struct Case {
    const char* name;
    BearerToken token;
    std::string prefix;
    std::string suffix;
  };
  // What the sanitizer leaves of kAccess: the prefix and payload stay readable and the signature
  // becomes "**".
  const std::string shown = std::string(tokensanitizer::kAccessTokenPrefix) + "PAYLOAD.**";
  // The time left is counted from the now passed to TokenString, so the suffixes are exact: 60
  // minutes ahead gives "1h0m0s" and 5 seconds ago gives "-5s". An empty token shows no expiry
  // even when it has one.
  const Case cases[] = {
      {"empty with expiry", Token("", now + seconds(10)), "Token(<empty>)", "Token(<empty>)"},
      {"no expiry", Token(kAccess), "Token(" + shown + ")", "Token(" + shown + ")"},
      {"expiry ahead", Token(kAccess, now + std::chrono::minutes(60)), "Token(" + shown + ", expires at ",
       ", in 1h0m0s)"},
      {"expired", Token(kAccess, now - seconds(5)), "Token(" + shown + ", expires at ", ", in -5s)"},
  };
  for (const Case& c : cases) {
    const std::string text = TokenString(c.token, now);
    // rfind from position 0 can match only at the start, so this is a starts-with check. The
    // absolute time between prefix and suffix changes with each run and is not compared.
    EXPECT_EQ(text.rfind(c.prefix, 0), 0u) << c.name << ": " << text;
    // The min keeps substr within range when the text is shorter than the suffix, so such a case
    // fails with a message instead of throwing.
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), c.suffix.size())), c.suffix) << c.name << ": " << text;
    EXPECT_EQ(text.find("SIGNATURE"), std::string::npos) << c.name;
  }
  LogGroup g = TokenLogValue(Token(kAccess, now));
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].value, shown);
  EXPECT_EQ(g[1].key, "expires_at");
  // An empty token still yields an entry for the text, with an empty value.
  EXPECT_EQ(TokenLogValue(Token("")).front().value, "");
}

TEST(Tokeners, StaticAndInstrumented) {
  auto metrics = std::make_shared<RecordingMetrics>();
  auto tokener = NewStaticTokener(kAccess, {WithMetrics(metrics)});
  auto token = tokener->BearerToken(Context::Background());
  ASSERT_TRUE(token.ok());
  EXPECT_EQ(token->Token, kAccess);
  EXPECT_FALSE(token->HasExpiry());
  // No attempt was put in the context, and the metric reports it as attempt 1.
  EXPECT_EQ(metrics->Lines(), (std::vector<std::string>{"TokenAcquire static success 1"}));
  const Error err = errors::New("unauthenticated");
  // The static provider cannot recover from a rejected token, so the caller's error comes back
  // unchanged.
  EXPECT_EQ(tokener->HandleError(Context::Background(), *token, err), err);
  EXPECT_EQ(tokener->String(), "InstrumentedBearerTokener(StaticBearerToken(token=" +
                                   std::string(tokensanitizer::kAccessTokenPrefix) + "PAYLOAD.**))");
  EXPECT_EQ(TypeOfTokener(tokener.get()), std::make_pair(std::string("static"), true));

  // With nothing wrapped, asking for a token gives an error rather than a crash. HandleError
  // passes on the error it was given and reports the missing provider only when that error is nil.
  InstrumentedBearerTokener empty(nullptr);
  auto none = empty.BearerToken(Context::Background());
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().Message(), "instrumented bearer tokener has no wrapped tokener");
  EXPECT_EQ(empty.HandleError(Context::Background(), {}, err), err);
  EXPECT_EQ(empty.HandleError(Context::Background(), {}, Error()).Message(),
            "instrumented bearer tokener has no wrapped tokener");
}

TEST(Tokeners, MetricsLabelsAndAttempts) {
  struct Case {
    const char* name;
    BearerToken answer;
    int ctxAttempt;
    bool typed;
    std::vector<std::string> want;
  };
  const TimePoint past = std::chrono::system_clock::now() - seconds(5);
  // Without a typed provider in the stack the label falls back to "custom". A token that has
  // already expired still counts as a successful acquisition, but adds a second line for a zero
  // lifetime.
  const Case cases[] = {
      {"untyped stack", Token("t"), 0, false, {"TokenAcquire custom success 1"}},
      {"attempt from the context", Token("t"), 3, true, {"TokenAcquire typed success 3"}},
      {"expired on arrival", Token("t", past), 0, true, {"TokenAcquire typed success 1", "TokenLifetime typed zero"}},
  };
  for (const Case& c : cases) {
    auto metrics = std::make_shared<RecordingMetrics>();
    std::shared_ptr<BearerTokener> inner = std::make_shared<FakeTokener>(std::vector<Result<BearerToken>>{c.answer});
    if (c.typed) inner = NewTypedNameWrapper("n", "typed", inner);
    auto tokener = NewInstrumentedBearerTokener(inner);
    tokener->SetMetrics(metrics);
    // 0 leaves the context without an attempt, so the default is tested rather than a recorded
    // zero.
    Context ctx = c.ctxAttempt ? ContextWithAttempt(Context::Background(), c.ctxAttempt) : Context::Background();
    ASSERT_TRUE(tokener->BearerToken(ctx).ok()) << c.name;
    EXPECT_EQ(metrics->Lines(), c.want) << c.name;
  }
}

TEST(Tokeners, OptionsReachTheFirstCapableProvider) {
  auto fake = std::make_shared<FakeTokener>(std::vector<Result<BearerToken>>{Token("t")});
  auto cached = NewCachedTokener(fake);
  auto top = std::make_shared<PlainWrapper>(cached);
  auto metrics = std::make_shared<RecordingMetrics>();
  // The option is applied to the wrapper, which takes no metrics, so the line expected below
  // appears only if the cache underneath received the sink.
  WithMetrics(metrics)->apply(top.get());
  ASSERT_TRUE(top->BearerToken(Context::Background()).ok());
  EXPECT_EQ(metrics->Lines(), (std::vector<std::string>{"CacheMiss custom success"}));

  auto recording = std::make_shared<sdklog::RecordingHandler>();
  // An expired answer makes the cache log a message, which shows that the logger got past the
  // wrapper.
  auto expiredFake = std::make_shared<FakeTokener>(
      std::vector<Result<BearerToken>>{Token("t", std::chrono::system_clock::now() - seconds(1))});
  auto stack = std::make_shared<PlainWrapper>(NewCachedTokener(expiredFake));
  WithLogger(sdklog::Logger(recording))->apply(stack.get());
  ASSERT_TRUE(stack->BearerToken(Context::Background()).ok());
  EXPECT_EQ(recording->Find("received already expired token").size(), 1u);

  // A stack in which nobody takes metrics is left as it is.
  PlainWrapper plain(std::make_shared<FakeTokener>());
  // There is nothing to compare here: the walk has to end quietly at the fake.
  WithMetrics(metrics)->apply(&plain);
}

TEST(Tokeners, NameWrapperType) {
  struct Case {
    const char* name;
    std::string typ;
    std::shared_ptr<BearerTokener> inner;
    std::string want;
  };
  // A type given to the name wrapper wins, an empty one is taken from the stack below, and
  // "custom" is the last resort.
  const Case cases[] = {
      {"own type", "service-account", std::make_shared<FakeTokener>(), "service-account"},
      {"type of the stack", "", NewStaticTokener("x"), "static"},
      {"nothing typed", "", std::make_shared<FakeTokener>(), "custom"},
  };
  for (const Case& c : cases) {
    auto w = NewTypedNameWrapper("name", c.typ, c.inner);
    EXPECT_EQ(w->Type(), c.want) << c.name;
    // The wrapper is typed itself, so the lookup stops there and answers true even for "custom".
    // The bare fake below gives false.
    EXPECT_EQ(TypeOfTokener(w.get()), std::make_pair(c.want, true)) << c.name;
  }
  // The temporary shared_ptr lives until the end of the full expression, so the raw pointer is
  // valid during the call.
  EXPECT_EQ(TypeOfTokener(std::make_shared<FakeTokener>().get()), std::make_pair(std::string(), false));
}

}  // namespace
}  // namespace tarvix::auth
