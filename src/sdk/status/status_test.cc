/*
 * Checks the error text and the status lookups together, over nil, plain, wrapped and joined
 * errors, then checks that details survive a round trip.
 */
#include "sdk/status/status.h"

#include <gtest/gtest.h>

namespace tarvix::status {
namespace {

TEST(StatusTest, TextAndLookupThroughWrapping) {
  struct Case {
    std::string name;
    Error err;
    std::string text;
    std::optional<Code> code;
  };
  const Error notFound = NewError(Code::NotFound, "instance missing");
  // The last case builds its node directly because NewError would turn an OK status into nil. It
  // shows that a present OK node reports Code::OK, while a nil error reports no code at all. In
  // the joined case the plain error comes first, so the lookup must go past it to find the status.
  const std::vector<Case> cases = {
      {"nil", Error(), "", std::nullopt},
      {"plain error", errors::New("boom"), "boom", std::nullopt},
      {"status", notFound, "rpc error: code = NotFound desc = instance missing", Code::NotFound},
      {"wrapped status", errors::Wrap(errors::Wrap(notFound, "get"), "run"),
       "run: get: rpc error: code = NotFound desc = instance missing", Code::NotFound},
      {"joined", errors::Join({errors::New("a"), NewError(Code::Unauthenticated, "")}),
       "a\nrpc error: code = Unauthenticated desc = ", Code::Unauthenticated},
      {"code outside the table", Error(std::make_shared<StatusError>(Status{static_cast<Code>(42), "odd", {}})),
       "rpc error: code = Code(42) desc = odd", static_cast<Code>(42)},
      {"explicit OK node", Error(std::make_shared<StatusError>(Status{})), "rpc error: code = OK desc = ", Code::OK},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.err.Message(), c.text) << c.name;
    EXPECT_EQ(CodeFromError(c.err), c.code) << c.name;
    // Both lookups must agree on whether a status is present.
    EXPECT_EQ(StatusFromError(c.err).has_value(), c.code.has_value()) << c.name;
  }
}

TEST(StatusTest, OkIsNoErrorAndDetailsAreKept) {
  // The message "fine" is dropped along with the OK status.
  EXPECT_FALSE(NewError(Code::OK, "fine"));
  Status s{Code::FailedPrecondition, "busy", {{"type.googleapis.com/x.Y", std::string("\x0a\x01z", 3)}}};
  auto got = StatusFromError(errors::Wrap(NewError(s), "call"));
  // Stops the test here on failure, since the lines below dereference the optional; the size check
  // does the same for details[0].
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->message, "busy");
  ASSERT_EQ(got->details.size(), 1u);
  EXPECT_EQ(got->details[0].typeURL, "type.googleapis.com/x.Y");
  EXPECT_EQ(got->details[0].value, std::string("\x0a\x01z", 3));
}

}  // namespace
}  // namespace tarvix::status
