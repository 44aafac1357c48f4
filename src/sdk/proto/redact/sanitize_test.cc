/*
 * Runs Sanitize and SanitizeSetFields over test messages and mostly compares the whole result with
 * an expected message, so an extra change fails a case as surely as a missing one. Many inputs and
 * expectations are written in text format through parse; pack and redactedSecrets help build the
 * packed variants. Full redaction is measured against kBaseline, whereas the set-fields cases
 * spell out each expected value. Further tests cover unknown fields in packed content, a top-level
 * Any or Status, and which types HasSanitize accepts.
 */
#include "sdk/proto/redact/sanitize.h"

#include <google/protobuf/any.pb.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <string>

#include "google/rpc/status.pb.h"
#include "tarvix/iam/v1/token_service.pb.h"
#include "tarvix/redacttest/v1/redact_test.pb.h"

namespace tarvix::redact {
namespace {

namespace pb = tarvix::redacttest::v1;
using google::protobuf::Any;
using google::protobuf::TextFormat;
using google::protobuf::util::MessageDifferencer;

// A text that does not parse is reported as a failure but does not stop the test, which goes on
// with whatever was read into m.
template <class M>
M parse(const std::string& text) {
  M m;
  EXPECT_TRUE(TextFormat::ParseFromString(text, &m)) << text;
  return m;
}

// What every redacted Secrets holds whatever it held before: marked texts,
// bytes, lists and text maps are never empty afterwards, so that the log
// does not even tell whether they were set.
const std::string kBaseline =
    R"(text: "**HIDDEN**" maybe: "**HIDDEN**" blob: "**HIDDEN**" list: "**HIDDEN**" )"
    R"(labels { key: "**HIDDEN**" value: "**HIDDEN**" } )";
// An empty token is not one the sanitizer knows, so it is hidden whole.
const std::string kHiddenToken = R"(token: "**HIDDEN**" )";

// The kinds that the example schema's fixtures hold (lists, text maps,
// scalars, messages, Any fields) are table rows of the example schema test
// (src/proto/schema_test); these are the ones only this file's messages have.
TEST(Sanitize, FieldKinds) {
  struct Case {
    const char* name;
    std::string in;
    std::string wantExtra;  // besides kBaseline
    // Rows that leave this out expect a hidden token, since a token field left empty is hidden by
    // Sanitize too.
    std::string wantToken = kHiddenToken;
  };
  // An empty wantExtra means the input leaves no trace beyond the baseline: "hunter2", for
  // instance, ends as the same text value that an unset field gets. Unset oneof members are
  // skipped, so choice_text is expected just where the input sets it.
  const Case cases[] = {
      {"string with data", R"(text: "hunter2")", ""},
      {"optional string present", R"(maybe: "x")", ""},
      {"bytes", R"(blob: "\001\002secret")", ""},
      {"map of messages cleared", R"(inners { key: "a" value { note: "x" } })", ""},
      {"set oneof text member", R"(choice_text: "s")", R"(choice_text: "**HIDDEN**")"},
      {"set oneof bytes member", R"(choice_blob: "s")", R"(choice_blob: "**HIDDEN**")"},
      {"oneof holds an unmarked member", R"(choice_plain: "p")", R"(choice_plain: "p")"},
      {"supported token masked", R"(token: "v1.head.body.signature")", "", R"(token: "v1.head.**.signature")"},
      {"jwt masked", R"(token: "eyJhbGciOi.eyJzdWIi.c2lnbmF0dXJl")", "", R"(token: "eyJhbGciOi.eyJzdWIi.**")"},
      {"token of unknown version hidden", R"(token: "abcdefghijklmnopqrstuvwxyz")", ""},
      {"token with too few parts hidden", R"(token: "v1.onlytwo")", ""},
      {"unmarked field kept", R"(visible: "v")", R"(visible: "v")"},
  };
  for (const Case& c : cases) {
    auto m = parse<pb::Secrets>(c.in);
    Sanitize(m);
    // kBaseline and kHiddenToken end in a space so that the pieces join into one valid text
    // message.
    const auto want = parse<pb::Secrets>(kBaseline + c.wantToken + c.wantExtra);
    EXPECT_TRUE(MessageDifferencer::Equals(m, want)) << c.name << ": got {" << m.ShortDebugString() << "}";
  }
}

Any pack(const google::protobuf::Message& m) {
  Any any;
  any.PackFrom(m);
  return any;
}

// What Sanitize leaves of a Secrets whose token was unset or unknown to the sanitizer; extra adds
// the unmarked fields that survive.
pb::Secrets redactedSecrets(const std::string& extra = "") {
  return parse<pb::Secrets>(kBaseline + kHiddenToken + extra);
}

TEST(Sanitize, NestedAndPacked) {
  const auto secret = parse<pb::Secrets>(R"(text: "s3cret" visible: "v")");
  const auto redacted = redactedSecrets(R"(visible: "v")");
  google::rpc::Status statusWithSecret;
  statusWithSecret.set_message("failed");
  *statusWithSecret.add_details() = pack(secret);
  // Copied before the detail is replaced, so the unmarked message "failed" is expected to come
  // through unchanged.
  google::rpc::Status statusRedacted = statusWithSecret;
  *statusRedacted.mutable_details(0) = pack(redacted);
  pb::Holder holderWithSecret;
  *holderWithSecret.mutable_one() = secret;
  pb::Holder holderRedacted;
  *holderRedacted.mutable_one() = redacted;

  struct Case {
    const char* name;
    pb::Holder in;
    pb::Holder want;
  };
  std::vector<Case> cases;
  // Builds a row by running one lambda on an empty input Holder and the other on an empty expected
  // Holder.
  auto add = [&](const char* name, auto fill, auto fillWant) {
    Case c{name, {}, {}};
    fill(c.in);
    fillWant(c.want);
    cases.push_back(std::move(c));
  };
  add(
      "set oneof member", [&](pb::Holder& h) { *h.mutable_picked() = secret; },
      [&](pb::Holder& h) { *h.mutable_picked() = redacted; });
  add(
      "other oneof member", [&](pb::Holder& h) { h.set_other("o"); }, [&](pb::Holder& h) { h.set_other("o"); });
  add(
      "status details", [&](pb::Holder& h) { *h.mutable_error() = statusWithSecret; },
      [&](pb::Holder& h) { *h.mutable_error() = statusRedacted; });
  add(
      "status packed in any", [&](pb::Holder& h) { *h.mutable_packed() = pack(statusWithSecret); },
      [&](pb::Holder& h) { *h.mutable_packed() = pack(statusRedacted); });
  // Takes two rounds of sanitizeAny: the outer content is itself an Any, which sanitize hands back
  // to sanitizeAny.
  add(
      "any packed in any", [&](pb::Holder& h) { *h.mutable_packed() = pack(pack(secret)); },
      [&](pb::Holder& h) { *h.mutable_packed() = pack(pack(redacted)); });
  add(
      "holder packed in any", [&](pb::Holder& h) { *h.mutable_packed() = pack(holderWithSecret); },
      [&](pb::Holder& h) { *h.mutable_packed() = pack(holderRedacted); });

  for (Case& c : cases) {
    Sanitize(c.in);
    EXPECT_TRUE(MessageDifferencer::Equals(c.in, c.want))
        << c.name << ":\n got  {" << c.in.ShortDebugString() << "}\n want {" << c.want.ShortDebugString() << "}";
    // The secret must not survive in any form, packed bytes included.
    EXPECT_EQ(c.in.SerializeAsString().find("s3cret"), std::string::npos) << c.name;
  }
}

// A shown copy hides what it holds and gains nothing it lacks, directly, in
// nested messages and in packed ones.
TEST(SanitizeSetFields, HidesOnlyValuesThatAreSet) {
  struct Case {
    const char* name;
    std::string in;  // a Holder
    std::string want;
  };
  // In "each kind set", maybe: "" counts as set because the field tracks presence, while in "empty
  // token" the value equals the default and counts as unset. The two list entries become one
  // hidden entry. flag: true and small: 7 fall back to false and 0, and inner is cleared, so want
  // names none of these three.
  const Case cases[] = {
      {"nothing set", R"(one {} visible: "v")", R"(one {} visible: "v")"},
      {"text set",
       R"(one { text: "s3cret" visible: "v" })",
       R"(one { text: "**HIDDEN**" visible: "v" })"},
      {"each kind set",
       R"(one { maybe: "" blob: "s3cret" list: "a" list: "b" labels { key: "k" value: "v" } flag: true small: 7 )"
       R"(inner { note: "n" } token: "v1.head.body.signature" })",
       R"(one { maybe: "**HIDDEN**" blob: "**HIDDEN**" list: "**HIDDEN**" )"
       R"(labels { key: "**HIDDEN**" value: "**HIDDEN**" } token: "v1.head.**.signature" })"},
      {"empty token", R"(one { token: "" })", R"(one { })"},
      {"oneof member set", R"(one { choice_text: "s3cret" })", R"(one { choice_text: "**HIDDEN**" })"},
      {"repeated and mapped",
       R"(many { text: "s3cret" } many { visible: "v" } by_name { key: "a" value { } })",
       R"(many { text: "**HIDDEN**" } many { visible: "v" } by_name { key: "a" value { } })"},
  };
  for (const Case& c : cases) {
    auto m = parse<pb::Holder>(c.in);
    SanitizeSetFields(m);
    const auto want = parse<pb::Holder>(c.want);
    EXPECT_TRUE(MessageDifferencer::Equals(m, want))
        << c.name << ":\n got  {" << m.ShortDebugString() << "}\n want {" << want.ShortDebugString() << "}";
  }

  // Packed content follows the same rule.
  pb::Holder packed;
  *packed.mutable_packed() = pack(parse<pb::Secrets>(R"(text: "s3cret")"));
  *packed.add_packed_list() = pack(parse<pb::Secrets>(R"(visible: "v")"));
  // The first Any gains only a hidden text and none of the other baseline values; the second has
  // no marked field with a value and must come back with the same content.
  SanitizeSetFields(packed);
  pb::Holder want;
  *want.mutable_packed() = pack(parse<pb::Secrets>(R"(text: "**HIDDEN**")"));
  *want.add_packed_list() = pack(parse<pb::Secrets>(R"(visible: "v")"));
  EXPECT_TRUE(MessageDifferencer::Equals(packed, want)) << packed.ShortDebugString();
}

TEST(Sanitize, PackedUnknownFieldsDropped) {
  pb::Secrets withUnknown;
  // Added straight to the unknown field set, as if the message came from a schema that has a field
  // 99.
  withUnknown.GetReflection()->MutableUnknownFields(&withUnknown)->AddLengthDelimited(99, "s3cret");
  pb::Holder h;
  *h.mutable_packed() = pack(withUnknown);
  Sanitize(h);
  pb::Secrets out;
  // ASSERT rather than EXPECT, as the count below would also be 0 for an out that was never
  // filled.
  ASSERT_TRUE(h.packed().UnpackTo(&out));
  EXPECT_EQ(out.GetReflection()->GetUnknownFields(out).field_count(), 0);
}

// Neither message is wrapped in a Holder, so this covers the dispatch on the top type in sanitize.
TEST(Sanitize, TopLevelAnyAndStatus) {
  const auto secret = parse<pb::Secrets>(R"(text: "s3cret")");
  Any any = pack(secret);
  Sanitize(any);
  EXPECT_EQ(any.SerializeAsString().find("s3cret"), std::string::npos);
  google::rpc::Status status;
  *status.add_details() = pack(secret);
  Sanitize(status);
  EXPECT_EQ(status.SerializeAsString().find("s3cret"), std::string::npos);
}

TEST(Sanitize, WhichTypesHaveIt) {
  struct Case {
    const google::protobuf::Descriptor* type;
    bool want;
  };
  // Any and Status are false although Sanitize redacts both: they lie outside the tarvix package,
  // and sanitize picks them out before it asks HasSanitize.
  const Case cases[] = {
      {pb::Secrets::descriptor(), true},
      {pb::Holder::descriptor(), true},
      {pb::Node::descriptor(), true},
      {pb::Plain::descriptor(), false},
      {pb::Inner::descriptor(), false},
      {pb::Loop::descriptor(), false},
      {google::rpc::Status::descriptor(), false},
      {Any::descriptor(), false},
      {tarvix::iam::v1::ExchangeTokenRequest::descriptor(), true},
  };
  for (const Case& c : cases) EXPECT_EQ(HasSanitize(*c.type), c.want) << c.type->full_name();
}

TEST(Sanitize, TypeWithoutMarksUntouched) {
  auto m = parse<pb::Plain>(R"(text: "kept" inner { note: "kept" })");
  // Sanitize works in place, so the comparison needs a copy taken first.
  const auto before = m;
  Sanitize(m);
  EXPECT_TRUE(MessageDifferencer::Equals(m, before));
}

}  // namespace
}  // namespace tarvix::redact
