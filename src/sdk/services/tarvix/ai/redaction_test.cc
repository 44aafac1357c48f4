// The log redaction of the AI messages: what a debug log shows of each kind
// of secret, and that the message itself keeps them.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sdk/proto/redact/log_value.h"
#include "sdk/schemadocs/any_types.h"
#include "sdk/schemadocs/schema_pool.h"
#include "tarvix/ai/v1/endpoint_service.pb.h"
#include "tarvix/ai/v1/job_service.pb.h"
#include "tarvix/ai/v1/workbay_service.pb.h"
#include "tarvix/common/v1/operation.pb.h"

namespace tarvix::redact::redaction_test {
namespace {

namespace pb = google::protobuf;

// Builds a message of the type with this full name from JSON. Input and expected output both pass
// through here, so the test compares messages and not text, and spacing or field order in the JSON
// does not matter. Null is returned for an unknown type, after the failure is recorded.
std::unique_ptr<pb::Message> FromJSON(const std::string& type, const std::string& json) {
  const pb::Descriptor* d = schemadocs::FindMessageType(type);
  EXPECT_NE(d, nullptr) << type;
  if (d == nullptr) return nullptr;
  // The generated factory knows the types compiled into the program, so the descriptor has to come
  // from the generated pool. The prototype belongs to the factory; New() makes a separate message
  // that the caller owns.
  std::unique_ptr<pb::Message> m(pb::MessageFactory::generated_factory()->GetPrototype(d)->New());
  auto st = schemadocs::JsonToMessage(json, m.get());
  // A parse error is recorded, but the message is still returned with whatever was read. The null
  // check in the test therefore stops for unknown types and not for bad JSON.
  EXPECT_TRUE(st.ok()) << type << ": " << st.ToString() << "\n" << json;
  return m;
}

// "**HIDDEN**" as bytes in JSON.
const std::string kHiddenBytes = "KipISURERU4qKg==";

// Each row parses a message and its expected log form, redacts the first and compares the two. It
// also checks that the original is unchanged and that a second redaction gives the same text.
TEST(AIRedaction, WhatTheLogShows) {
  struct Case {
    std::string name, type;
    std::string message;  // JSON
    // Has to spell out fields that redaction adds: the S3 row gives no session_token, yet its
    // logged form shows a hidden one.
    std::string logged;   // JSON of the redacted copy
  };
  const std::string ai = "tarvix.ai.v1.";
  // Hiding sets secret fields that were unset, but does not create the messages around them: the
  // listed endpoint "e" has no spec and gets none. The two variable kinds differ as well. A
  // JobSpec variable can show a value beside its secret reference, while in a WorkbaySpec variable
  // they are alternatives, and setting the value would drop the reference from the log.
  const std::vector<Case> cases = {
      {"an empty token is hidden too", ai + "EndpointSpec", R"({"image":"img"})",
       R"({"image":"img","auth_token":"**HIDDEN**"})"},
      {"a variable from a secret shows a hidden value beside its reference", ai + "JobSpec",
       R"({"environment_variables":[{"name":"A","vaultcrate_secret":{"secret_id":"vcsec-e00s"}},
                                    {"name":"B","value":"v"}]})",
       R"({"environment_variables":[{"name":"A","value":"**HIDDEN**","vaultcrate_secret":{"secret_id":"vcsec-e00s"}},
                                    {"name":"B","value":"**HIDDEN**"}]})"},
      {"file bytes become the 10-byte text, empty or not", ai + "JobSpec",
       R"({"injected_files":[{"container_path":"/a","content":"c2VjcmV0"},{"container_path":"/b"}]})",
       R"({"injected_files":[{"container_path":"/a","content":")" + kHiddenBytes +
           R"("},{"container_path":"/b","content":")" + kHiddenBytes + R"("}]})"},
      {"inline S3 keys are hidden, a secret reference is not", ai + "EndpointSpec",
       R"({"auth_token":"t","volumes":[
           {"source":"s3://b","s3_config":{"region":"r","credentials":{"access_key_id":"k","secret_access_key":"s"}}},
           {"source":"s3://c","s3_config":{"region":"r","vaultcrate_secret":{"version_id":"vcsecver-e00v"}}},
           {"source":"computefilesystem-e00f"}]})",
       R"({"auth_token":"**HIDDEN**","volumes":[
           {"source":"s3://b","s3_config":{"region":"r","credentials":{"access_key_id":"**HIDDEN**",
            "secret_access_key":"**HIDDEN**","session_token":"**HIDDEN**"}}},
           {"source":"s3://c","s3_config":{"region":"r","vaultcrate_secret":{"version_id":"vcsecver-e00v"}}},
           {"source":"computefilesystem-e00f"}]})"},
      {"a Workbay variable's value only where it is the member set", ai + "WorkbaySpec",
       R"({"environment_variables":[{"name":"A","value":""},{"name":"B","vaultcrate_secret":{"secret_id":"vcsec-e00s"}}]})",
       R"({"environment_variables":[{"name":"A","value":"**HIDDEN**"},
                                    {"name":"B","vaultcrate_secret":{"secret_id":"vcsec-e00s"}}]})"},
      {"the template's inputs are cleared", ai + "WorkbaySpec",
       R"({"template":{"id":"vmapptemplate-e00t","input_field_values":{"password":"p","size":3}}})",
       R"({"template":{"id":"vmapptemplate-e00t"}})"},
      {"the registry password, also when only a secret version is named", ai + "Job",
       R"({"metadata":{"name":"j"},"spec":{"registry_credentials":{"vaultcrate_secret_version":"vcsecver-e00v"}},
           "status":{"state":"FAILED","exit_code":"0"}})",
       R"({"metadata":{"name":"j"},"spec":{"registry_credentials":{"password":"**HIDDEN**",
           "vaultcrate_secret_version":"vcsecver-e00v"}},"status":{"state":"FAILED","exit_code":"0"}})"},
      {"every listed endpoint", ai + "ListEndpointsResponse",
       R"({"items":[{"spec":{"auth_token":"a"}},{"metadata":{"name":"e"}}],"next_page_token":"n"})",
       R"({"items":[{"spec":{"auth_token":"**HIDDEN**"}},{"metadata":{"name":"e"}}],"next_page_token":"n"})"},
      {"an operation that carries a create request", "tarvix.common.v1.Operation",
       R"({"id":"aioperation-e00o","request":{"@type":"type.googleapis.com/tarvix.ai.v1.CreateJobRequest",
           "metadata":{"name":"j"},"spec":{"environment_variables":[{"name":"A","value":"s"}]}}})",
       R"({"id":"aioperation-e00o","request":{"@type":"type.googleapis.com/tarvix.ai.v1.CreateJobRequest",
           "metadata":{"name":"j"},"spec":{"environment_variables":[{"name":"A","value":"**HIDDEN**"}]}}})"},
  };
  for (const Case& c : cases) {
    auto m = FromJSON(c.type, c.message);
    auto want = FromJSON(c.type, c.logged);
    ASSERT_TRUE(m && want) << c.name;
    // Taken before redaction, so that a write to the original shows up in the comparison below. In
    // the first row, an auth_token set on m itself instead of the copy would change these bytes.
    const std::string before = m->SerializeAsString();
    auto logged = RedactedMessage::Of(*m);
    // Stops here on null, because the comparison below dereferences the pointer.
    ASSERT_NE(logged->message(), nullptr);
    std::string diff;
    pb::util::MessageDifferencer differ;
    // The target has to be set before Compare, which writes the report as it runs. The text is
    // printed when the comparison fails.
    differ.ReportDifferencesToString(&diff);
    // The expected message goes first, so the report reads from wanted to actual. A redaction that
    // skipped empty tokens would show the first row's auth_token as missing.
    EXPECT_TRUE(differ.Compare(*want, *logged->message())) << c.name << ":\n" << diff;
    EXPECT_EQ(m->SerializeAsString(), before) << c.name << ": the message sent keeps its secrets";
    // Logging again shows the same.
    EXPECT_EQ(RedactedMessage::Of(*m)->Text(), logged->Text()) << c.name;
  }
  // An absent message is logged as absent.
  EXPECT_EQ(RedactedMessage::Of(static_cast<const pb::Message*>(nullptr))->message(), nullptr);
}

}  // namespace
}  // namespace tarvix::redact::redaction_test
