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
  EXPECT_FALSE(Wrap(nil, "x"));
  EXPECT_FALSE(TestKind::Make(nil));
  EXPECT_FALSE(Join({nil, nil}));

  Error base = New("boom");
  EXPECT_EQ(Wrap(base, "load config").Message(), "load config: boom");
  EXPECT_EQ(WithMessage(base, "while x (boom) happened").Message(), "while x (boom) happened");
  EXPECT_EQ(Join({base, nil, New("second")}).Message(), "boom\nsecond");
  EXPECT_EQ(fmt::format("e={}", base), "e=boom");
}

TEST(ErrorsTest, KindsSurviveWrappingAndJoins) {
  Error base = New("boom");
  Error kinded = Wrap(TestKind::Make(Wrap(base, "inner")), "outer");
  EXPECT_EQ(kinded.Message(), "outer: inner: boom");
  ASSERT_NE(As<TestKind>(kinded), nullptr);
  EXPECT_EQ(As<TestKind>(kinded)->Cause().Message(), "inner: boom");
  EXPECT_EQ(As<OtherKind>(kinded), nullptr);
  EXPECT_TRUE(Is(kinded, base));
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
    return false;
  });
  EXPECT_TRUE(otherFirst);
}

TEST(ResultTest, ValueOrError) {
  Result<int> ok = 5;
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(*ok, 5);
  EXPECT_FALSE(ok.error());
  Result<std::string> bad = New("nope");
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Message(), "nope");
}

}  // namespace
}  // namespace tarvix::errors
