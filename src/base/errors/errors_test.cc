/*
 * Checks how nil errors pass through the constructors, what text each wrapping gives, how kinds
 * and single nodes are found again in a chain, and where quoted texts stand in the final message.
 * Two kinds that differ only in their tag show that a search does not mistake one for the other.
 * The last test covers Result holding a value or an error.
 */
#include "base/errors/errors.h"

#include <gtest/gtest.h>

namespace tarvix::errors {
namespace {

using TestKind = KindError<struct TestKindTag>;
using OtherKind = KindError<struct OtherKindTag>;

TEST(ErrorsTest, NilAndMessages) {
  Error nil;
  EXPECT_FALSE(nil);
  EXPECT_EQ(nil.Message(), "");
  // Adding context to nil leaves it nil, so a success does not turn into an error.
  EXPECT_FALSE(Wrap(nil, "x"));
  EXPECT_FALSE(TestKind::Make(nil));
  EXPECT_FALSE(Join({nil, nil}));

  Error base = New("boom");
  EXPECT_EQ(Wrap(base, "load config").Message(), "load config: boom");
  EXPECT_EQ(WithMessage(base, "while x (boom) happened").Message(), "while x (boom) happened");
  // The nil part leaves no blank line between the others.
  EXPECT_EQ(Join({base, nil, New("second")}).Message(), "boom\nsecond");
  EXPECT_EQ(fmt::format("e={}", base), "e=boom");
}

TEST(ErrorsTest, KindsSurviveWrappingAndJoins) {
  Error base = New("boom");
  // The kind sits between two prefixes and adds no text, so the message shows only "outer" and
  // "inner".
  Error kinded = Wrap(TestKind::Make(Wrap(base, "inner")), "outer");
  EXPECT_EQ(kinded.Message(), "outer: inner: boom");
  ASSERT_NE(As<TestKind>(kinded), nullptr);
  EXPECT_EQ(As<TestKind>(kinded)->Cause().Message(), "inner: boom");
  EXPECT_EQ(As<OtherKind>(kinded), nullptr);
  EXPECT_TRUE(Is(kinded, base));
  // A new node with the same text is a different error: Is compares nodes here, not messages.
  EXPECT_FALSE(Is(kinded, New("boom")));

  Error joined = Join({New("a"), OtherKind::Make(New("b"))});
  EXPECT_NE(As<OtherKind>(joined), nullptr);
  EXPECT_FALSE(FindError<OtherKind>(joined).IsNil());
}

TEST(ErrorsTest, OuterKindIsFoundFirst) {
  Error e = OtherKind::Make(TestKind::Make(New("x")));
  bool otherFirst = false;
  Walk(e, [&](const Error& n) {
    if (dynamic_cast<const OtherKind*>(n.get())) otherFirst = true;
    // Stops after the first visit, so the flag is set only if the outermost node is the one
    // visited first.
    return false;
  });
  EXPECT_TRUE(otherFirst);
}

// The texts from elsewhere a message quotes, as they stand in it.
std::vector<std::string> quotedIn(const QuotedText& message) {
  std::vector<std::string> out;
  // Spans hold an end where substr takes a length: [8, 13) of "service disks said: no such disk"
  // gives the 5 characters "disks".
  for (const auto& [begin, end] : message.quotes) out.push_back(message.text.substr(begin, end - begin));
  return out;
}

// A message keeps where its causes quote texts from elsewhere through every
// wrapping, a join and a whole message that holds its cause's; one that
// does not hold it quotes nothing.
TEST(ErrorsTest, MessagesKeepWhereTheyQuote) {
  const Error quoting = New(QuoteInto("service {} said: {}", {"disks", "no such disk"}));
  const Error other = New(QuoteInto("{}", {"req-1"}));
  struct Case {
    const char* name;
    Error err;
    std::string text;
    std::vector<std::string> quoted;
  };
  // The expected quotes are words cut from the final text, so a span shifted wrongly shows up as
  // other words. In the wrapped case "run: get: " puts 10 characters in front, and [8, 13) becomes
  // [18, 23).
  const Case cases[] = {
      {"as made", quoting, "service disks said: no such disk", {"disks", "no such disk"}},
      {"wrapped", Wrap(TestKind::Make(Wrap(quoting, "get")), "run"), "run: get: service disks said: no such disk",
       {"disks", "no such disk"}},
      {"joined", Join({quoting, New("local"), other}), "service disks said: no such disk\nlocal\nreq-1",
       {"disks", "no such disk", "req-1"}},
      {"a whole message that holds its cause's", WithMessage(quoting, "first: " + quoting.Message() + "; retry"),
       "first: service disks said: no such disk; retry", {"disks", "no such disk"}},
      {"a whole message that does not", WithMessage(quoting, "something else"), "something else", {}},
      {"no quotes named", New("plain"), "plain", {}},
  };
  for (const Case& c : cases) {
    const QuotedText message = c.err.QuotedMessage();
    EXPECT_EQ(message.text, c.text) << c.name;
    // Message and QuotedMessage are separate virtual calls, and a node must give the same text
    // through both.
    EXPECT_EQ(c.err.Message(), c.text) << c.name;
    EXPECT_EQ(quotedIn(message), c.quoted) << c.name;
  }
  // An empty text from elsewhere is quoted nowhere.
  EXPECT_TRUE(QuoteInto("a {} b", {""}).quotes.empty());
}

TEST(ResultTest, ValueOrError) {
  Result<int> ok = 5;
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(*ok, 5);
  // A Result with a value gives a nil error, so error() may be called without asking ok() first.
  EXPECT_FALSE(ok.error());
  Result<std::string> bad = New("nope");
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Message(), "nope");
}

}  // namespace
}  // namespace tarvix::errors
