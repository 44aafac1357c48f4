/*
 * Checks that secrets stay out of log text, both from RedactedMessage directly and through a
 * Logger with a TextHandler writing to a string. The cases cover a marked field, an absent
 * message, a field unknown to the schema and a request logged with debug on and off.
 */
#include "sdk/proto/redact/log_value.h"

#include <google/protobuf/text_format.h>
#include <google/protobuf/unknown_field_set.h>
#include <gtest/gtest.h>

#include "base/io/io.h"
#include "base/log/text_handler.h"
#include "tarvix/redacttest/v1/redact_test.pb.h"

namespace tarvix::redact {
namespace {

namespace pb = tarvix::redacttest::v1;

TEST(RedactedMessage, CopyIsRedactedCallerKeepsSecret) {
  pb::Holder h;
  h.mutable_one()->set_text("s3cret");
  h.set_visible("shown");
  auto redacted = RedactedMessage::Of(h);
  // Redaction works in place, so this would fail if Of redacted its argument rather than a copy.
  EXPECT_EQ(h.one().text(), "s3cret");
  const std::string text = redacted->Text();
  EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(text: "**HIDDEN**")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(visible: "shown")"), std::string::npos) << text;
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
}

TEST(RedactedMessage, AbsentMessage) {
  auto redacted = RedactedMessage::Of(static_cast<const pb::Holder*>(nullptr));
  EXPECT_EQ(redacted->message(), nullptr);
  EXPECT_EQ(redacted->LogValue().kind(), log::Value::Kind::kEmpty);
}

// Plain has nothing to redact, so the unknown field is still in the copy; the printer's setting to
// hide unknown fields is what keeps it out of the text.
TEST(RedactedMessage, UnknownFieldsNotShown) {
  pb::Plain m;
  m.GetReflection()->MutableUnknownFields(&m)->AddLengthDelimited(42, "s3cret");
  EXPECT_EQ(RedactedMessage::Of(m)->Text().find("s3cret"), std::string::npos);
}

TEST(LogGRPCRequest, DebugRecordHoldsRedactedRequest) {
  struct Case {
    const char* name;
    log::Level level;
    bool written;
  };
  const Case cases[] = {{"debug on", log::Level::kDebug, true}, {"debug off", log::Level::kInfo, false}};
  for (const Case& c : cases) {
    auto out = std::make_shared<io::StringWriter>();
    log::Logger logger(std::make_shared<log::TextHandler>(out, c.level));
    pb::Holder request;
    request.mutable_picked()->set_choice_text("s3cret");
    LogGRPCRequest(logger, request);
    // Changing the request afterwards does not change what was logged.
    request.mutable_picked()->set_visible("later");
    const std::string line = out->str();
    // The two absence checks come before the branch, so they apply at both levels; with debug off
    // the line must be empty altogether.
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << c.name << ": " << line;
    EXPECT_EQ(line.find("later"), std::string::npos) << c.name << ": " << line;
    if (!c.written) {
      EXPECT_TRUE(line.empty()) << c.name << ": " << line;
      continue;
    }
    EXPECT_NE(line.find(R"(msg="grpc request")"), std::string::npos) << c.name << ": " << line;
    EXPECT_NE(line.find("data=\""), std::string::npos) << c.name << ": " << line;
    EXPECT_NE(line.find("**HIDDEN**"), std::string::npos) << c.name << ": " << line;
  }
}

}  // namespace
}  // namespace tarvix::redact
