/*
 * Checks, over fake streams, that an answer is echoed or hidden according to the field it is typed
 * for, and that hiding it does not alter the value InputField returns.
 */
#include "cli/interactive/fieldentry/prompts.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cli/interactive/prompt/testing_prompt.h"
#include "tarvix/keyhoard/v1/payload.pb.h"
#include "tarvix/kms/v1/symmetric_key_service.pb.h"

namespace tarvix::interactive {
namespace {

TEST(TerminalPromptsTest, SecretsAreTypedWithoutEcho) {
  const auto* payload = keyhoard::v1::Payload::descriptor();
  const auto* material = kms::v1::ImportSymmetricKeyKeyMaterialRequest::descriptor();
  struct Case {
    std::string name;
    const google::protobuf::FieldDescriptor* field;
    bool shown;
  };
  const Case cases[] = {
      {"a payload's text value", payload->FindFieldByName("string_value"), false},
      {"a payload's key", payload->FindFieldByName("key"), false},
      {"key material", material->FindFieldByName("wrapped_key_material"), false},
      {"a key ID", material->FindFieldByName("key_id"), true},
  };
  for (const Case& c : cases) {
    // FindFieldByName gives null for a name the schema lacks, so a renamed field stops the test
    // here instead of reaching InputField.
    ASSERT_NE(c.field, nullptr) << c.name;
    // A new writer for each case keeps one case's echo out of the next case's search.
    auto out = std::make_shared<io::StringWriter>();
    auto prompts = NewTerminalPrompts(FakeStreams("c2VjcmV0\n", out), std::make_shared<io::StringWriter>());
    auto got = prompts->InputField(c.field->name(), "", c.field);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(*got, "c2VjcmV0") << c.name << ": the answer itself is whole";
    EXPECT_EQ(out->str().find("c2VjcmV0") != std::string::npos, c.shown) << c.name << ": " << out->str();
  }
}

}  // namespace
}  // namespace tarvix::interactive
