// The redaction of the key-management and secret-store messages: the
// schema's marks alone decide, so these cases hold the walker to what those
// messages need (payload oneofs, nested versions, lists of secrets).
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/proto/redact/hold.h"
#include "sdk/proto/redact/log_value.h"
#include "sdk/proto/redact/sanitize.h"
#include "tarvix/keyhoard/v1/secret_service.pb.h"
#include "tarvix/kms/v1/symmetric_crypto_service.pb.h"
#include "tarvix/vaultcrate/v1/payload_service.pb.h"
#include "tarvix/vaultcrate/v1/secret_service.pb.h"

namespace tarvix::redact::keys_and_secrets_test {
namespace {

namespace pb = google::protobuf;

// M cannot be deduced from the text, so callers name it. A text that does not parse is reported
// without ending the test.
template <class M>
M Parse(const std::string& text) {
  M m;
  EXPECT_TRUE(pb::TextFormat::ParseFromString(text, &m)) << text;
  return m;
}

// Sanitizes the parsed input in place and compares it with the parsed expectation. Printing both
// messages makes presence count: an optional field set to "" differs from one that is absent.
// Since want goes through the parser as well, its spacing and field order do not matter.
template <class M>
void ExpectRedacted(const std::string& name, const std::string& in, const std::string& want) {
  M m = Parse<M>(in);
  Sanitize(m);
  EXPECT_EQ(m.ShortDebugString(), Parse<M>(want).ShortDebugString()) << name;
  // A second pass finds nothing more to hide.
  M again = m;
  // Redaction has to be stable, because a message may already hold replacements: "**HIDDEN**" must
  // become itself, and no field may appear that the first pass did not fill.
  Sanitize(again);
  EXPECT_EQ(again.ShortDebugString(), m.ShortDebugString()) << name << ": twice";
}

TEST(KeysAndSecretsRedaction, KeyManagementBytes) {
  using Encrypt = kms::v1::SymmetricEncryptRequest;
  using DataKey = kms::v1::GenerateDataKeyRequest;
  // An empty marked field is filled too: the log shows a context that was
  // never given rather than hint at which values were.
  ExpectRedacted<Encrypt>("no context", R"(key_id: "kmssymkey-e00k" plaintext: "secret")",
                          R"(key_id: "kmssymkey-e00k" aad_context: "**HIDDEN**" plaintext: "**HIDDEN**")");
  // The key ID, the enum and the flag carry no mark and must come through unchanged beside the
  // hidden context.
  ExpectRedacted<DataKey>("data key settings stay",
                          R"(key_id: "k" aad_context: "ctx" data_key_spec: AES_256 skip_plaintext: true)",
                          R"(key_id: "k" aad_context: "**HIDDEN**" data_key_spec: AES_256 skip_plaintext: true)");
  // Three bytes go in and ten come out, so the length of the value does not show either.
  ExpectRedacted<kms::v1::SymmetricEncryptResponse>("every replacement is ten bytes", R"(ciphertext: "\000\001\002")",
                                                    R"(ciphertext: "**HIDDEN**")");
}

// The key is a plain field and is filled even when empty, but the value sits in a oneof, where
// filling an unset member would claim a value that was not given. So an empty payload gains a key
// and no value, and a set member keeps its type.
TEST(KeysAndSecretsRedaction, Payloads) {
  using Payload = vaultcrate::v1::Payload;
  ExpectRedacted<Payload>("no value set: none is added", R"()", R"(key: "**HIDDEN**")");
  ExpectRedacted<Payload>("a text value stays a text value", R"(key: "k" string_value: "v")",
                          R"(key: "**HIDDEN**" string_value: "**HIDDEN**")");
  ExpectRedacted<Payload>("a binary value stays a binary value", R"(key: "k" binary_value: "\377")",
                          R"(key: "**HIDDEN**" binary_value: "**HIDDEN**")");
  // The middle entry is empty: it must remain in the list, with a hidden key and no value, so that
  // the count of entries still matches.
  ExpectRedacted<vaultcrate::v1::SecretPayload>(
      "every entry of a payload read", R"(version_id: "v" data { key: "a" string_value: "1" } data {} data { key: "c" binary_value: "3" })",
      R"(version_id: "v" data { key: "**HIDDEN**" string_value: "**HIDDEN**" } data { key: "**HIDDEN**" })"
      R"( data { key: "**HIDDEN**" binary_value: "**HIDDEN**" })");
  // A message field that is absent stays absent; creating it just to fill its key would make the
  // record show an entry that the reply did not have.
  ExpectRedacted<vaultcrate::v1::SecretPayloadEntry>("no entry: none is made", R"(version_id: "v")",
                                                     R"(version_id: "v")");
}

TEST(KeysAndSecretsRedaction, SecretsAndTheirVersions) {
  using Update = keyhoard::v1::UpdateSecretRequest;
  using List = keyhoard::v1::ListSecretsResponse;
  // Input and expectation are the same text: names, labels and descriptions are not marked, so
  // nothing may change.
  ExpectRedacted<Update>("an update without a version is whole",
                         R"(metadata { id: "vcsec-e00s" labels { key: "l" value: "v" } } spec { description: "d" })",
                         R"(metadata { id: "vcsec-e00s" labels { key: "l" value: "v" } } spec { description: "d" })");
  ExpectRedacted<Update>("an update with one hides its payload",
                         R"(spec { secret_version { description: "v" payload { key: "a" string_value: "1" } } })",
                         R"(spec { secret_version { description: "v" payload { key: "**HIDDEN**" string_value: "**HIDDEN**" } } })");
  // A pattern for one listed secret with two payload entries, one text and one binary. The loop
  // below puts 1 and 2 in place of "%d" and derives the expected text from the same string, so the
  // two cannot drift apart.
  const std::string secret =
      R"(items { metadata { id: "vcsec-e00%d" } spec { description: "d" secret_version { payload { key: "a" string_value: "1" } payload { key: "b" binary_value: "2" } } } status { state: ACTIVE } })";
  std::string twoSecrets, twoHidden;
  for (int i : {1, 2}) {
    std::string s = secret;
    s.replace(s.find("%d"), 2, std::to_string(i));
    // Must be appended before the replacements that follow, which turn s into the expected text.
    twoSecrets += s;
    for (const char* value : {R"(string_value: "1")", R"(binary_value: "2")"}) {
      const std::string v = value;
      // Keeps the part before the colon, the field's name, and swaps the value: string_value: "1"
      // becomes string_value: "**HIDDEN**". Each pattern occurs once in s, so replacing the first
      // match is enough.
      s.replace(s.find(v), v.size(), v.substr(0, v.find(':')) + R"(: "**HIDDEN**")");
    }
    // The 8 is the length of key: "a" with its quotes; a longer key in the pattern above would
    // need another number here.
    for (const char* key : {R"(key: "a")", R"(key: "b")"}) s.replace(s.find(key), 8, R"(key: "**HIDDEN**")");
    twoHidden += s;
  }
  ExpectRedacted<List>("four keys and four values of a listing", twoSecrets + R"( next_page_token: "t")",
                       twoHidden + R"( next_page_token: "t")");
  // The deprecated store's optional fields keep their presence.
  ExpectRedacted<vaultcrate::v1::CreateSecretRequest>("an empty key ID stays present", R"(spec { kms_key_id: "" })",
                                                      R"(spec { kms_key_id: "" })");
}

// Logging must work on a copy. If the redaction touched the request itself, the service would
// receive "**HIDDEN**" as the secret's value, so the last check reads the original after the text
// has been made.
TEST(KeysAndSecretsRedaction, TheLoggedCopyLeavesTheMessageWhole) {
  auto request = Parse<vaultcrate::v1::CreateSecretRequest>(
      R"(spec { secret_version { payload { key: "a" string_value: "plain" } } })");
  auto logged = RedactedMessage::Of(request);
  EXPECT_EQ(logged->Text().find("plain"), std::string::npos) << logged->Text();
  EXPECT_NE(logged->Text().find("**HIDDEN**"), std::string::npos) << logged->Text();
  EXPECT_EQ(request.spec().secret_version().payload(0).string_value(), "plain") << "the request to send keeps it";
}

// A payload entry's key names its value: records hide it, yet the run does
// not hold it, in either store, while the value beside it is held.
TEST(KeysAndSecretsRedaction, AnEntrysKeyIsHiddenInRecordsButNotHeld) {
  // The same text is parsed as the request of either store. Comparing the full vector shows two
  // things at once: the value is collected, and "password" is not.
  const std::string entry = R"(spec { secret_version { payload { key: "password" string_value: "entry-value-9" } } })";
  ExpectRedacted<keyhoard::v1::CreateSecretRequest>(
      "the current store's key", entry,
      R"(spec { secret_version { payload { key: "**HIDDEN**" string_value: "**HIDDEN**" } } })");
  EXPECT_EQ(SecretValues(Parse<keyhoard::v1::CreateSecretRequest>(entry)), std::vector<std::string>{"entry-value-9"});
  EXPECT_EQ(SecretValues(Parse<vaultcrate::v1::CreateSecretRequest>(entry)), std::vector<std::string>{"entry-value-9"});
  // Asks the field predicate directly. The key is marked, as its redaction above shows, and yet
  // IsHeldField returns false because notHeld lists it by its full name; its sibling string_value
  // has no such exception.
  const auto* key = keyhoard::v1::Payload::descriptor()->FindFieldByName("key");
  const auto* value = keyhoard::v1::Payload::descriptor()->FindFieldByName("string_value");
  EXPECT_FALSE(IsHeldField(*key));
  EXPECT_TRUE(IsHeldField(*value));
}

}  // namespace
}  // namespace tarvix::redact::keys_and_secrets_test
