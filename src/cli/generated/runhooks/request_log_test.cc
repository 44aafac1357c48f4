/*
 * Checks that a token stays out of the logged text and that a registered formatter takes
 * precedence until it is removed.
 */
#include "cli/generated/runhooks/request_log.h"

#include <gtest/gtest.h>

#include "tarvix/iam/v1/token_service.pb.h"

namespace tarvix::runhooks {
namespace {

TEST(RequestLogTest, SecretsNeverInClear) {
  iam::v1::ExchangeTokenRequest req;
  req.set_grant_type("exchange");
  req.set_subject_token("very-secret-token");
  std::string text = redactedText(req);
  // The ordinary field must survive, which rules out passing by dropping everything.
  EXPECT_NE(text.find("exchange"), std::string::npos) << text;
  EXPECT_EQ(text.find("very-secret-token"), std::string::npos) << text;

  SetRequestLogValue([](const google::protobuf::Message&) { return log::StringValue("<registered>"); });
  log::Attr registered = RequestAttr("data", req);
  // An empty function restores the built-in text form and keeps the formatter from leaking into
  // later tests.
  SetRequestLogValue(nullptr);
  log::Attr fallback = RequestAttr("data", req);
  EXPECT_EQ(registered.key, "data");
  EXPECT_EQ(registered.value.str(), "<registered>");
  EXPECT_EQ(fallback.value.str(), text);
}

}  // namespace
}  // namespace tarvix::runhooks
