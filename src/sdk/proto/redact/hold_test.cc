/*
 * Exercises the collection of marked values and their hiding in text. SecretValues is compared
 * with lists of expected values, and Unpack is run in a separate process to see what it loads. The
 * Hold tests feed parsed Holder messages to Hold or HoldSent and then ask the registry to hide
 * sample texts. That registry is shared by the whole process and nothing here clears it, so a
 * value held by one test stays held in the later ones: a new test needs values of its own.
 */
#include "sdk/proto/redact/hold.h"

#include <google/protobuf/any.pb.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/secrets/secret_registry.h"
#include "sdk/proto/redact/packed.h"
#include "tarvix/redacttest/v1/redact_test.pb.h"

namespace tarvix::redact {
namespace {

namespace pb = tarvix::redacttest::v1;

// A parse failure is reported but does not stop the test, which goes on with whatever was read;
// look at this message first when later checks fail too.
pb::Holder holder(const std::string& text) {
  pb::Holder m;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &m)) << text;
  return m;
}

// Applied to both sides, since the walk yields values in the order reflection lists the fields,
// not in the order of the text. Duplicates are kept, so a value collected twice is noticed.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(SecretValues, TakesEveryMarkedValueAtAnyDepth) {
  // The Any is packed in code and printed, so that its text can be spliced into the cases below.
  // Its visible field must not turn up in their results, which shows that the walk applies the
  // marks inside a packed message as well.
  pb::Secrets packed;
  packed.set_text("packed-secret");
  packed.set_visible("packed-visible");
  google::protobuf::Any any;
  any.PackFrom(packed);
  std::string anyText;
  google::protobuf::TextFormat::PrintToString(any, &anyText);
  struct Case {
    const char* name;
    std::string in;
    std::vector<std::string> want;
  };
  // In the first case, flag and color yield nothing because scalarText returns an empty text for a
  // bool or an enum, and take drops empty texts. The numbers are expected in decimal:
  // 18446744073709551615 is the largest unsigned 64-bit value and would come out wrong if it
  // passed through a signed type.
  const Case cases[] = {
      {"scalars of every kind that can be quoted",
       R"(one { text: "t-secret" maybe: "m-secret" blob: "\001\002b-secret" small: -7 big: 12345678901 )"
       R"(unsigned: 18446744073709551615 flag: true color: RED token: "tv1.token" visible: "shown" } visible: "v")",
       {"-7", "12345678901", "18446744073709551615", "\001\002b-secret", "m-secret", "t-secret", "tv1.token"}},
      {"a list and the values of maps, without their keys",
       R"(one { list: "l1" list: "l2" labels { key: "password" value: "map-secret" } )"
       R"(inners { key: "k" value { note: "inner-note" } } })",
       {"inner-note", "l1", "l2", "map-secret"}},
      {"a marked message whole", R"(one { inner { note: "whole-note" } })", {"whole-note"}},
      {"the set member of a oneof, and not an unmarked one",
       R"(many { choice_text: "c1" } many { choice_blob: "c2" } many { choice_plain: "plain" })", {"c1", "c2"}},
      {"a map of messages that hold marked fields", R"(by_name { key: "name-key" value { text: "by-name" } })",
       {"by-name"}},
      {"a oneof message member", R"(picked { text: "picked-secret" })", {"picked-secret"}},
      {"a packed message", "packed { " + anyText + " }", {"packed-secret"}},
      {"a packed message in a status's details", "error { code: 3 details { " + anyText + " } }", {"packed-secret"}},
      {"nothing marked", R"(one { visible: "shown" } other: "other" visible: "v")", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sorted(SecretValues(holder(c.in))), sorted(c.want)) << c.name;
  }
}

// Every reply that packs a schema message is looked into: unpacking it
// builds protobuf's own descriptor.proto no more than the call itself does.
// In a fresh process ("threadsafe" death tests re-run the program), where
// nothing has built it.
TEST(Unpack, ASchemaMessageUnpacksWithoutBuildingDescriptorProto) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the child process, and its exit code tells the outcomes apart: 2 when the
  // message was not unpacked faithfully, 3 when descriptor.proto was loaded, 0 when both
  // conditions hold.
  EXPECT_EXIT(
      {
        google::protobuf::Any any;
        any.set_type_url("type.googleapis.com/tarvix.compute.v1.DiskSpec");
        any.set_value(std::string("\x08\x05", 2));  // size_bytes: 5
        const std::unique_ptr<google::protobuf::Message> inner = Unpack(any);
        if (inner == nullptr || inner->GetDescriptor()->full_name() != "tarvix.compute.v1.DiskSpec" ||
            inner->SerializeAsString() != any.value()) {
          std::exit(2);
        }
        const auto* pool = google::protobuf::DescriptorPool::internal_generated_pool();
        std::exit(pool->InternalIsFileLoaded("google/protobuf/descriptor.proto") ? 3 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The map's value is hidden while its key "password" stays readable, as mapValue collects the
// value alone.
TEST(Hold, HoldsTheValuesForTheGate) {
  const pb::Holder m = holder(R"(one { text: "hold-me-secret" labels { key: "password" value: "hold-map-value" } })");
  Hold(m);
  EXPECT_EQ(secrets::HeldSecrets().Hide("password=hold-map-value text=hold-me-secret"),
            "password=**HIDDEN** text=**HIDDEN**");
}

// A request's short values, which the user sent, are held as whole words; a
// reply's are not (a state, a count).
TEST(Hold, ARequestsShortValuesAreHeldAsWords) {
  // Both calls carry little text, so the batch size plays no part: HoldSent goes to AddSent and
  // Hold to AddAll. The two five-letter words differ in one letter, which lets one sentence show
  // both outcomes.
  HoldSent(holder(R"(one { text: "rq7pw" labels { key: "pin" value: "60417" } })"));
  Hold(holder(R"(one { text: "rp7pw" })"));
  EXPECT_EQ(secrets::HeldSecrets().Hide("bad rq7pw, pin 60417, reply rp7pw"), "bad **HIDDEN**, pin **HIDDEN**, reply rp7pw");
}

// The size rule is one value's: a short value beside a document in the
// same reply is still found in every form a warning may quote it in, and
// the document as it stands.
TEST(Hold, AShortValueBesideADocumentKeepsItsForms) {
  // The short value has 17 bytes and the large one 5018. The case relies on the large one
  // exceeding kMaxFormBytes: hold then leaves it out of the sum, and the 17 bytes alone decide
  // that the values go to AddAll and not to AddMany.
  std::string reply = "one { text: \"SECRETQ97Zq81x7Kp\" labels { key: \"k\" value: \"";
  const std::string large = "large-reply-value-" + std::string(5000, 'x');
  reply += large + "\" } }";
  Hold(holder(reply));
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"as it stands", "value SECRETQ97Zq81x7Kp here"},
      {"base64", "value U0VDUkVUUTk3WnE4MXg3S3A= here"},
      {"hex", "value 5345435245545139375a71383178374b70 here"},
      {"hex, upper case", "value 5345435245545139375A71383178374B70 here"},
      {"JSON-escaped", "value \\u0053ECRETQ97Zq81x7Kp here"},
      {"percent-escaped", "value %53%45CRETQ97Zq81x7Kp here"},
  };
  for (const auto& c : cases) {
    // Comparing the whole line also proves that nothing of the form is left over, such as the "="
    // that ends the base64. The JSON and percent cases escape just the first character or two, so
    // a partly escaped value must be recognised too.
    EXPECT_EQ(secrets::HeldSecrets().Hide(c.text), "value **HIDDEN** here") << c.name;
  }
  EXPECT_EQ(secrets::HeldSecrets().Hide("doc " + large + " end"), "doc **HIDDEN** end");
}

// Many short values that come to more than a document together (a page
// of a listing) are each found in every form, as a value alone is.
TEST(Hold, EveryValueOfAReplyOfManyShortValuesKeepsItsForms) {
  std::string reply = "one { text: \"page-text-secret\"";
  // Each value has 143 to 145 bytes, so the 300 together come to over 43,000; that sum is what
  // should take hold to AddMany. The keys must differ, as a map keeps one entry per key, and the
  // number added to 100000 makes each value distinct.
  for (int i = 0; i < 300; ++i) {
    reply += " labels { key: \"k" + std::to_string(i) + "\" value: \"#cloud-config\\nusers:\\n  - name: u" +
             std::to_string(i) + "\\n    ssh_authorized_keys:\\n      - ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIqZ" +
             std::to_string(100000 + i) + "x7KpW3vN9mT2bR6yH4cL0jF5 u@host\" }";
  }
  reply += " }";
  Hold(holder(reply));
  // The value for i = 299, with real line breaks: the "\\n" in the reply is an escape that the
  // text parser turns into one.
  const std::string last = "#cloud-config\nusers:\n  - name: u299\n    ssh_authorized_keys:\n      - ssh-ed25519 "
                           "AAAAC3NzaC1lZDI1NTE5AAAAIqZ100299x7KpW3vN9mT2bR6yH4cL0jF5 u@host";
  // Writes two lower-case digits per byte, high half first: "#" is 0x23 and becomes "23". The
  // unsigned type keeps the index from going negative for bytes above 127.
  const std::string hexOf = [&] {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : last) out += {kDigits[c >> 4], kDigits[c & 15]};
    return out;
  }();
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a short one as it stands", "value page-text-secret here"},
      {"a short one in base64", "value cGFnZS10ZXh0LXNlY3JldA== here"},
      {"a short one in hex", "value 706167652d746578742d736563726574 here"},
      {"a short one JSON-escaped", "value \\u0070age-text-secret here"},
      {"a short one percent-escaped", "value %70%61ge-text-secret here"},
      {"a text as it stands", "value " + last + " here"},
      {"a text in hex", "value " + hexOf + " here"},
      {"a text JSON-escaped", "value #cloud-config\\nusers:\\n  - name: u299\\n    ssh_authorized_keys:\\n      - "
                              "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIqZ100299x7KpW3vN9mT2bR6yH4cL0jF5 u@host here"},
      {"a text percent-escaped", "value %23cloud-config%0Ausers:%0A%20%20-%20name:%20u299%0A%20%20%20%20"
                                 "ssh_authorized_keys:%0A%20%20%20%20%20%20-%20ssh-ed25519%20AAAAC3NzaC1lZDI1NTE5"
                                 "AAAAIqZ100299x7KpW3vN9mT2bR6yH4cL0jF5%20u@host here"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(secrets::HeldSecrets().Hide(c.text), "value **HIDDEN** here") << c.name;
  }
}

}  // namespace
}  // namespace tarvix::redact
