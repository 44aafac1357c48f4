#include "sdk/proto/redact/hold.h"

#include <google/protobuf/any.pb.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sdk/proto/tokensanitizer/secret_registry.h"
#include "tarvix/redacttest/v1/redact_test.pb.h"

namespace tarvix::redact {
namespace {

namespace pb = tarvix::redacttest::v1;

pb::Holder holder(const std::string& text) {
  pb::Holder m;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &m)) << text;
  return m;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(SecretValues, TakesEveryMarkedValueAtAnyDepth) {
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

TEST(Hold, HoldsTheValuesForTheGate) {
  const pb::Holder m = holder(R"(one { text: "hold-me-secret" labels { key: "password" value: "hold-map-value" } })");
  Hold(m);
  EXPECT_EQ(tokensanitizer::HeldSecrets().Hide("password=hold-map-value text=hold-me-secret"),
            "password=**HIDDEN** text=**HIDDEN**");
}

// A reply whose values come to more than a document has them found as they
// stand; a smaller one in every form, as a request's.
TEST(Hold, AReplyOfManyValuesIsHeldAsItStands) {
  std::string many = "one { text: \"reply-small-secret\" labels { key: \"k\" value: \"";
  const std::string large(tokensanitizer::SecretRegistry::kMaxFormBytes, 'x');
  many += "large-reply-value-" + large + "\" } }";
  HoldReply(holder(R"(one { text: "few-reply-secret" })"));
  HoldReply(holder(many));
  const std::string fewHex = "6665772d7265706c792d736563726574";  // few-reply-secret
  const std::string smallHex = "7265706c792d736d616c6c2d736563726574";  // reply-small-secret
  EXPECT_EQ(tokensanitizer::HeldSecrets().Hide("few-reply-secret " + fewHex + " reply-small-secret " + smallHex +
                                               " large-reply-value-" + large),
            "**HIDDEN** **HIDDEN** **HIDDEN** " + smallHex + " **HIDDEN**");
}

}  // namespace
}  // namespace tarvix::redact
