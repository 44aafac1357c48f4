// What the identity and access schema asks of the log redaction and of the
// request validator, family by family: which values a log record hides and
// which it keeps, and the e-mail and length rules of user attributes.
#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/validation/validator.h"
#include "sdk/proto/redact/log_value.h"
#include "testing/areas/schema.h"

namespace tarvix {
namespace {

namespace pb = google::protobuf;
using nlohmann::json;

// Builds a message from its full type name and proto JSON text. The result is null only when the
// type is not found. A text that does not parse is recorded as a failure, but the message still
// comes back, so the callers' null check does not stop on it. The checks in here are EXPECT
// because gtest's ASSERT macros work only in functions that return void.
std::unique_ptr<pb::Message> FromJSON(const std::string& type, const std::string& text) {
  const pb::Descriptor* d = areas::Message(type);
  EXPECT_NE(d, nullptr) << type;
  if (d == nullptr) return nullptr;
  // The generated factory knows only types compiled into the program, so the descriptor has to
  // come from the generated pool. New() hands ownership to the caller, and the unique_ptr takes it
  // at once.
  std::unique_ptr<pb::Message> m(pb::MessageFactory::generated_factory()->GetPrototype(d)->New());
  auto st = pb::util::JsonStringToMessage(text, m.get());
  EXPECT_TRUE(st.ok()) << type << ": " << st.ToString();
  return m;
}

// Turns a message into a JSON value that can be compared with the tables below. Object members
// compare without regard to order, while list entries have to be in the same order.
json ToJSON(const pb::Message& m) {
  pb::util::JsonPrintOptions options;
  // The wanted values use the names of the schema, such as "given_name". Without this option the
  // printer writes "givenName" and the comparisons fail.
  options.preserve_proto_field_names = true;
  std::string out;
  EXPECT_TRUE(pb::util::MessageToJsonString(m, &out, options).ok());
  return json::parse(out);
}

TEST(IAMRedaction, WhatALogRecordShows) {
  const std::string v1 = "tarvix.iam.v1.";
  // The ten text attributes with the placeholder in each. nlohmann reads a braced list as an
  // object when each element is a pair that starts with a string, and otherwise as an array. That
  // is why {"**HIDDEN**"} further down is a list of one entry.
  const json kAllUserAttributesHidden = {
      {"sub", "**HIDDEN**"},    {"name", "**HIDDEN**"},     {"given_name", "**HIDDEN**"},
      {"family_name", "**HIDDEN**"}, {"preferred_username", "**HIDDEN**"}, {"picture", "**HIDDEN**"},
      {"email", "**HIDDEN**"},  {"zoneinfo", "**HIDDEN**"}, {"locale", "**HIDDEN**"},
      {"phone_number", "**HIDDEN**"}};
  // Kept apart from the set above because the flag appears only where the input gives it. The
  // first case sends it and the membership case does not.
  json attributesWithFlag = kAllUserAttributesHidden;
  attributesWithFlag["email_verified"] = true;

  // `type` is a full message name, `in` is its proto JSON, and `want` is the whole record
  // expected, not just the fields of interest.
  struct Case {
    std::string name, type, in;
    json want;
  };
  // Whether an unset field gains the placeholder depends on the type, so each behaviour has its
  // own case: an unset list filter shows it, while the e-mail of an invitation does not. Lists can
  // shrink too, as the visible attributes a, b and c become a single hidden entry and their number
  // is not shown. In the exchange case the JWT keeps its first two parts and only the third turns
  // into "**", whereas the unset actor token gets the full placeholder.
  const Case cases[] = {
      // User attributes: every sensitive text shows, set or not, so a log
      // does not even tell which were given; the two flags keep presence.
      {"user attributes", v1 + "UserAttributes", R"({"email":"ann@example.com","email_verified":true})",
       attributesWithFlag},
      {"membership with user attributes", v1 + "GroupMembershipWithAttributes",
       R"({"group_membership":{"spec":{"member_id":"tenantuseraccount-e00a"}},"user_attributes":{"email":"a@b.c"}})",
       {{"group_membership", {{"spec", {{"member_id", "tenantuseraccount-e00a"}}}}},
        {"user_attributes", kAllUserAttributesHidden}}},
      {"membership with service-account attributes stays", v1 + "GroupMembershipWithAttributes",
       R"({"service_account_attributes":{"name":"robot","description":"ci"}})",
       {{"service_account_attributes", {{"name", "robot"}, {"description", "ci"}}}}},
      {"account with an error instead of attributes", v1 + "TenantUserAccountWithAttributes",
       R"({"tenant_user_account":{"spec":{"visible_attributes":{"attribute":["a","b","c"]}}},)"
       R"("error":{"message":"no"}})",
       {{"tenant_user_account", {{"spec", {{"visible_attributes", {{"attribute", {"**HIDDEN**"}}}}}}}},
        {"error", {{"message", "no"}}}}},
      {"empty visible attributes still show one entry", v1 + "TenantUserAccount",
       R"({"spec":{"visible_attributes":{}}})",
       {{"spec", {{"visible_attributes", {{"attribute", {"**HIDDEN**"}}}}}}}},
      {"no visible attributes, nothing added", v1 + "TenantUserAccount", R"({"spec":{}})", {{"spec", json::object()}}},
      {"an empty list filter", v1 + "ListTenantUserAccountsRequest", R"({"parent_id":"tenant-e00t"})",
       {{"parent_id", "tenant-e00t"}, {"filter", "**HIDDEN**"}}},
      {"invitation e-mail, with the account ID readable", v1 + "ListInvitationsResponse",
       R"({"items":[{"spec":{"email":"x@y.z"},"status":{"tenant_user_account_id":"tua-1"}},{"metadata":{"id":"i2"}}],)"
       R"("next_page_token":"n"})",
       {{"items",
         {{{"spec", {{"email", "**HIDDEN**"}}}, {"status", {{"tenant_user_account_id", "tua-1"}}}},
          {{"metadata", {{"id", "i2"}}}}}},
        {"next_page_token", "n"}}},
      {"an invitation without contact gains no e-mail", v1 + "InvitationSpec", R"({"description":"d"})",
       {{"description", "d"}}},
      {"federation user: account ID, absent attributes stay absent, explicit false stays",
       v1 + "UpdateFederationUserRequest", R"({"federation_id":"f","active":false})",
       {{"federation_id", "f"}, {"federation_user_account_id", "**HIDDEN**"}, {"active", false}}},
      {"federation user attributes sent empty", v1 + "CreateFederationUserRequest",
       R"({"federation_user_account_id":"nameid","attributes":{}})",
       {{"federation_user_account_id", "**HIDDEN**"},
        {"attributes",
         {{"name", "**HIDDEN**"},
          {"given_name", "**HIDDEN**"},
          {"family_name", "**HIDDEN**"},
          {"preferred_username", "**HIDDEN**"},
          {"email", "**HIDDEN**"}}}}},
      {"access-key secrets of the items that have a status", v1 + "ListAccessKeysResponse",
       R"({"items":[{"status":{"secret":"s1","aws_access_key_id":"AKID"}},{"metadata":{"id":"k2"}}]})",
       {{"items",
         {{{"status", {{"secret", "**HIDDEN**"}, {"aws_access_key_id", "AKID"}}}},
          {{"metadata", {{"id", "k2"}}}}}}}},
      {"v2 secret response", "tarvix.iam.v2.GetAccessKeySecretResponse", R"({"aws_access_key_id":"AKID","secret":"s"})",
       {{"aws_access_key_id", "AKID"}, {"secret", "**HIDDEN**"}}},
      // Sensitive, not a credential: no part of a static key token shows.
      {"static key token", v1 + "IssueStaticKeyResponse", R"({"token":"v1.head.body.signature"})",
       {{"token", "**HIDDEN**"}}},
      {"static key token of a revoke", v1 + "RevokeStaticKeyRequest", "{}", {{"token", "**HIDDEN**"}}},
      // Credentials keep the kind of token visible, without its signature.
      {"exchange: a JWT subject and an empty actor", v1 + "ExchangeTokenRequest",
       R"({"subject_token":"eyJhbGciOi.eyJzdWIi.c2lnbmF0dXJl","subject_token_type":"jwt"})",
       {{"subject_token", "eyJhbGciOi.eyJzdWIi.**"}, {"subject_token_type", "jwt"}, {"actor_token", "**HIDDEN**"}}},
      {"a profile whose attributes could not be read", v1 + "GetProfileResponse",
       R"({"user_profile":{"id":"u1","federation_info":{"federation_user_account_id":"ext","federation_id":"f1"},)"
       R"("retrieving_error":{"message":"down"}}})",
       {{"user_profile",
         {{"id", "u1"},
          {"federation_info", {{"federation_user_account_id", "**HIDDEN**"}, {"federation_id", "f1"}}},
          {"retrieving_error", {{"message", "down"}}}}}}},
      {"a service account's profile stays", v1 + "GetProfileResponse",
       R"({"service_account_profile":{"info":{"metadata":{"id":"sa1"},"spec":{"description":"d"}}}})",
       {{"service_account_profile", {{"info", {{"metadata", {{"id", "sa1"}}}, {"spec", {{"description", "d"}}}}}}}}},
  };
  for (const Case& c : cases) {
    // The cases share the same checks, so the name in the trace is what tells which one failed.
    SCOPED_TRACE(c.name);
    auto m = FromJSON(c.type, c.in);
    // A failed ASSERT leaves the whole test, so the cases after this one do not run.
    ASSERT_NE(m, nullptr);
    // Has to be taken before the redaction. Compared with the bytes afterwards, it shows a
    // redaction that worked on the caller's message instead of on a copy.
    const std::string before = m->SerializeAsString();
    auto logged = redact::RedactedMessage::Of(*m);
    ASSERT_NE(logged->message(), nullptr);
    // Compares complete records, so a field that shows up unexpectedly fails the case just as a
    // missing one does.
    EXPECT_EQ(ToJSON(*logged->message()), c.want);
    EXPECT_EQ(m->SerializeAsString(), before) << "the message itself keeps its values";
  }
}

// The e-mail rule accepts an empty address; the account ID is limited in
// characters, not bytes.
TEST(IAMValidation, UserAttributeRules) {
  // Comes to 255 characters in 510 bytes. A limit of 255 bytes would refuse it, so the valid case
  // below passes only if characters are counted. One more "x" makes 256 characters and breaks the
  // rule.
  std::string longest;
  for (int i = 0; i < 255; ++i) longest += "\xc3\xa9";  // "é": two bytes, one character
  struct Case {
    std::string name, type, in;
    std::string violation;  // "" for valid
  };
  const std::string create = "tarvix.iam.v1.CreateFederationUserRequest";
  // A fragment without braces, which the cases wrap and extend. It leaves out the account ID on
  // purpose, so closing it right away gives the input of the last case.
  const std::string valid = R"("federation_id":"federation-e00f")";
  // In the two length cases the raw string ends inside an open JSON string. The long text follows,
  // and the escaped quote in the last piece closes it.
  const Case cases[] = {
      {"empty e-mail", "tarvix.iam.v1.UserAttributes", R"({"email":""})", ""},
      {"an address", "tarvix.iam.v1.UserAttributes", R"({"email":"ann@example.com"})", ""},
      {"not an address", "tarvix.iam.v1.UserAttributes", R"({"email":"ann"})", "value must be a valid email address"},
      {"federation user e-mail", create,
       "{" + valid + R"(,"federation_user_account_id":"u","attributes":{"email":"x"}})",
       "value must be a valid email address"},
      {"255 two-byte characters", create, "{" + valid + R"(,"federation_user_account_id":")" + longest + "\"}", ""},
      {"256 characters", create, "{" + valid + R"(,"federation_user_account_id":")" + longest + "x\"}",
       "string.max_len"},
      {"account ID missing", create, "{" + valid + "}", "federation_user_account_id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = FromJSON(c.type, c.in);
    ASSERT_NE(m, nullptr);
    // The returned Error tests true when a rule is broken and false when the message is valid.
    Error err = validation::Validate(*m);
    if (c.violation.empty()) {
      EXPECT_FALSE(err) << err.Message();
    } else {
      ASSERT_TRUE(err);
      // `violation` is only a part of the message. Depending on the case it is a rule's text, a
      // rule ID such as "string.max_len", or the name of the field.
      EXPECT_NE(err.Message().find(c.violation), std::string::npos) << err.Message();
    }
  }
}

}  // namespace
}  // namespace tarvix
