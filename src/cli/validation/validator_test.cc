/*
 * Runs the validator over small fixture messages and compares the whole error text, so the order
 * of violations, their paths and their rule ids are all pinned. The table for Validate starts each
 * case from a message that passes, applies one edit and expects the text that edit causes. The
 * table for ValidateChanges instead parses a request from text format and a mask from its string
 * form, then checks the two together. Errors are also tested by type, because a broken rule yields
 * a ValidationError while a rule that cannot be evaluated yields a plain error.
 */
#include "cli/validation/validator.h"

#include <gtest/gtest.h>

#include <functional>

#include <google/protobuf/text_format.h>

#include "sdk/proto/fieldmask/mask/parse.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/validationtest/v1/rules.pb.h"

namespace tarvix::validation {
namespace {

using validationtest::v1::Rules;

// A message that passes every rule; each case breaks one. Fields without
// presence are checked even when they hold their zero value, so the ones
// whose rules reject it are set.
Rules Valid() {
  // The values sit inside the limits with room to step over them: chars holds 2 characters where 2
  // to 3 are allowed, tags holds 1 item where 1 to 2 are. Fields not set here, such as bounded,
  // small, email and hostname, pass at their defaults, which the "valid" case confirms by editing
  // nothing.
  Rules r;
  r.set_req("x");
  r.set_chars("ab");
  r.set_pattern("a");
  r.set_positive(1);
  r.set_ranged(1);
  r.set_in_list("a");
  r.set_first("f");
  r.add_tags("t");
  return r;
}

TEST(Validate, FieldRules) {
  struct Case {
    std::string name;
    // Receives a message that already passes, so the wanted text has to account only for what this
    // edit breaks.
    std::function<void(Rules&)> edit;
    std::string want;  // the error text; empty for valid
  };
  // The bytes c3 a9 are one character in UTF-8. One of them is 2 bytes but 1 character, so it
  // breaks the minimum of 2 characters; three are 6 bytes but 3 characters and pass the maximum of
  // 3; two in bytes_len are 4 bytes and break the limit of 3 bytes. In the "unique and item rules"
  // case the baseline already holds "t", so the list becomes t, t and an empty string: 3 items
  // exceed 2, "t" repeats, and tags[2] is too short, which gives three lines in that order.
  const std::vector<Case> cases = {
      {"valid", [](Rules&) {}, ""},
      {"required string", [](Rules& r) { r.clear_req(); }, "req: value is required [required]"},
      {"min_len counts characters", [](Rules& r) { r.set_chars("\xc3\xa9"); },
       "chars: value length must be at least 2 characters [string.min_len]"},
      {"max_len counts characters", [](Rules& r) { r.set_chars("\xc3\xa9\xc3\xa9\xc3\xa9"); }, ""},
      {"max_len", [](Rules& r) { r.set_chars("abcd"); },
       "chars: value length must be at most 3 characters [string.max_len]"},
      {"max_bytes counts bytes", [](Rules& r) { r.set_bytes_len("\xc3\xa9\xc3\xa9"); },
       "bytes_len: value length must be at most 3 bytes [string.max_bytes]"},
      {"pattern", [](Rules& r) { r.set_pattern("-a"); },
       "pattern: value does not match regex pattern `^[0-9a-z][0-9a-z-]*$` [string.pattern]"},
      {"gte_lte below", [](Rules& r) { r.set_bounded(-1); },
       "bounded: value must be greater than or equal to 0 and less than or equal to 128 [int64.gte_lte]"},
      {"gte_lte top is inclusive", [](Rules& r) { r.set_bounded(128); }, ""},
      {"gt", [](Rules& r) { r.set_positive(-5); }, "positive: value must be greater than 0 [int64.gt]"},
      {"uint32 lte", [](Rules& r) { r.set_small(11); }, "small: value must be less than or equal to 10 [uint32.lte]"},
      {"int32 range", [](Rules& r) { r.set_ranged(18251); },
       "ranged: value must be greater than or equal to 1 and less than or equal to 18250 [int32.gte_lte]"},
      {"defined_only", [](Rules& r) { r.set_kind(static_cast<decltype(r.kind())>(7)); },
       "kind: value must be one of the defined enum values [enum.defined_only]"},
      {"min_items", [](Rules& r) { r.clear_tags(); }, "tags: value must contain at least 1 item(s) [repeated.min_items]"},
      {"max_items", [](Rules& r) { r.add_tags("u"); r.add_tags("v"); },
       "tags: value must contain no more than 2 item(s) [repeated.max_items]"},
      {"unique and item rules", [](Rules& r) { r.add_tags("t"); r.add_tags(""); },
       "tags: value must contain no more than 2 item(s) [repeated.max_items]\n"
       "tags: repeated value must contain unique items [repeated.unique]\n"
       "tags[2]: value length must be at least 1 characters [string.min_len]"},
      {"max_pairs", [](Rules& r) { (*r.mutable_labels())["a"] = "1"; (*r.mutable_labels())["b"] = "2"; },
       "labels: map must be at most 1 entries [map.max_pairs]"},
      {"duration gte", [](Rules& r) { r.mutable_wait()->set_seconds(4); },
       "wait: value must be greater than or equal to 5s [duration.gte]"},
      {"duration unset is skipped", [](Rules& r) { r.clear_wait(); }, ""},
      {"ignore if zero", [](Rules& r) { r.set_page_size(0); }, ""},
      {"ignore if zero applies the rules otherwise", [](Rules& r) { r.set_page_size(4); },
       "page_size: value must be greater than or equal to 8 and less than or equal to 256 [int64.gte_lte]"},
      {"cel field rule one character hostname", [](Rules& r) { r.set_hostname("a"); },
       "hostname: value must be a valid hostname [hostname.valid]"},
      {"cel field rule empty hostname", [](Rules& r) { r.set_hostname(""); }, ""},
      {"nested repeated message", [](Rules& r) { r.add_items()->set_name("a"); r.add_items(); },
       "items[1].name: value is required [required]"},
      {"nested message present but empty", [](Rules& r) { r.mutable_item(); },
       "item.name: value is required [required]"},
      {"string in", [](Rules& r) { r.set_in_list("c"); }, "in_list: value must be in list [a, b] [string.in]"},
      {"email", [](Rules& r) { r.set_email("nope"); }, "email: value must be a valid email address [string.email]"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so an edit cannot leak into the next one.
    Rules r = Valid();
    c.edit(r);
    Error err = Validate(r);
    if (c.want.empty()) {
      // The streamed text is evaluated only when the expectation fails, so Message() is not called
      // on a nil error here.
      EXPECT_FALSE(err) << c.name << ": " << err.Message();
      continue;
    }
    // The lines below read the error, so a missing one ends the test here instead of going on with
    // nil.
    ASSERT_TRUE(err) << c.name;
    // The text alone would not tell a broken rule from a failed evaluation; the type does.
    EXPECT_NE(errors::As<ValidationError>(err), nullptr) << c.name;
    EXPECT_EQ(err.Message(), c.want) << c.name;
  }
}

// Message rules and required oneofs are rows of the example schema test
// (src/proto/schema_test), on the schema's validation fixtures.
TEST(Validate, EvaluationErrors) {
  // Rules that cannot be evaluated fail, and not as a violation.
  validationtest::v1::Broken broken;
  // No field needs to be set: the rule is evaluated on the default value too, and fails because it
  // compares a string with an int.
  Error err = Validate(broken);
  ASSERT_TRUE(err);
  EXPECT_EQ(errors::As<ValidationError>(err), nullptr);
  // The text carries the rule id, the path of the field and the evaluator's own reason, in place
  // of the "path: message [id]" form of a violation.
  EXPECT_EQ(err.Message(), "evaluate rule \"broken\" at value: no ordering between string and int");

  validationtest::v1::Mismatched mismatched;
  mismatched.set_value(1);
  // Only the kind of error is pinned for a rule that does not fit its field, not its wording.
  err = Validate(mismatched);
  ASSERT_TRUE(err);
  EXPECT_EQ(errors::As<ValidationError>(err), nullptr);
}

TEST(Validate, CommonMetadata) {
  common::v1::ResourceMetadata m;
  // An empty name and a version of 0 pass, so the missing parent is the sole violation.
  EXPECT_EQ(Validate(m).Message(), "parent_id: value is required [required]");
  m.set_parent_id("project-1");
  // One byte over the limit of 1024, while the version of -1 below is one under its minimum of 0.
  // With the parent now set, the report moves from that field to these two.
  m.set_name(std::string(1025, 'n'));
  m.set_resource_version(-1);
  EXPECT_EQ(Validate(m).Message(),
            "name: value length must be at most 1024 bytes [string.max_bytes]\n"
            "resource_version: value must be greater than or equal to 0 [int64.gte]");
}

// An update is checked on what it changes: the rules of the fields it
// leaves alone are not its to break, those of the fields it sets or resets
// are, and a rule over several fields applies when all of them change. The
// request's own required fields are its to give.
TEST(ValidateChanges, OnlyWhatChanges) {
  struct Case {
    std::string name;
    // An empty string parses to a request with no field set, which is how the cases without
    // metadata and spec are written.
    std::string request;  // text format of a Change
    // Parentheses group siblings, so "metadata.(id,name)" names two fields. An empty string gives
    // the empty mask.
    std::string changed;  // the mask of what the update changes
    std::string want;     // the error text; empty for valid
  };
  // The name "1-too-long" has 10 bytes and starts with a digit, so it breaks both the message rule
  // on metadata and the 8-byte limit, and the message rule is listed first. The mask
  // "metadata.labels.a" names one key, yet both labels are counted against the limit of 1. The
  // order rule reads low and high: it is skipped when only low changes and applied when both do,
  // where 5 against 1 breaks it.
  const std::vector<Case> cases = {
      {"the ID alone: nothing to break", R"(metadata { id: "c1" } spec {})", "metadata.id", ""},
      {"nothing changes", "spec {}", "", ""},
      // The request's own rules hold for the request as sent: the service
      // checks them, whatever the update changes.
      {"a required field of the request absent", R"(metadata { id: "c1" })", "metadata.id",
       "spec: value is required [required]"},
      {"a required field of the request absent, nothing changes", "", "", "spec: value is required [required]"},
      {"a required field of the request absent and reset below", "", "spec.image",
       "spec: value is required [required]"},
      {"a field set well", R"(metadata { id: "c1" name: "ok" } spec {})", "metadata.(id,name)", ""},
      {"a field set badly breaks the rule that reads it", R"(metadata { id: "c1" name: "1-too-long" } spec {})",
       "metadata.(id,name)",
       "metadata: name must start with a letter [metadata.name]\n"
       "metadata.name: value length must be at most 8 bytes [string.max_bytes]"},
      {"a required field reset", R"(metadata { id: "c1" } spec {})", "metadata.(id,parent_id)",
       "metadata.parent_id: value is required [required]"},
      {"a list or map changes whole",
       R"(metadata { labels { key: "a" value: "1" } labels { key: "b" value: "2" } } spec {})", "metadata.labels.a",
       "metadata.labels: map must be at most 1 entries [map.max_pairs]"},
      {"a message rule over a field left alone", R"(spec { low: 5 })", "spec.low", ""},
      {"a message rule over fields that all change", R"(spec { low: 5 high: 1 })", "spec.(low,high)",
       "spec: low must not exceed high [spec.order]"},
      {"a oneof member reset alone", "spec {}", "spec.image", ""},
      {"the whole oneof reset", "spec {}", "spec.(image,disk)",
       "spec.source: exactly one field is required in oneof [required]"},
      {"a oneof member set", R"(spec { disk: "d" })", "spec.disk", ""},
      {"a reset below an absent message", "spec {}", "metadata.parent_id",
       "metadata.parent_id: value is required [required]"},
      {"a message changed whole", R"(spec { low: 1 high: 2 item {} })", "spec",
       "spec.source: exactly one field is required in oneof [required]\n"
       "spec.size: value is required [required]\n"
       "spec.item.name: value is required [required]"},
      {"a nested message changed whole", R"(spec { item {} })", "spec.item", "spec.item.name: value is required [required]"},
      {"a required message reset", "", "spec", "spec: value is required [required]"},
  };

  for (const Case& c : cases) {
    validationtest::v1::Change request;
    // A row with malformed text stops the test, since a partly parsed request would make the
    // comparison below meaningless.
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.request, &request)) << c.name;
    auto changed = mask::Parse(c.changed);
    // Must come before the mask is read: the double dereference below needs a successful result.
    ASSERT_TRUE(changed.ok()) << c.name << ": " << changed.error().Message();
    Error err = ValidateChanges(request, **changed);
    // A nil error is turned into an empty string, so valid and invalid rows share one comparison.
    EXPECT_EQ(err ? err.Message() : "", c.want) << c.name;
    if (err) EXPECT_NE(errors::As<ValidationError>(err), nullptr) << c.name;
  }
  // The same request whole breaks rules of every part.
  validationtest::v1::Change idOnly;
  // With the mask "metadata.id" the table expects only the missing spec for this request; Validate
  // also reports the name and the parent, which such an update leaves alone.
  idOnly.mutable_metadata()->set_id("c1");
  EXPECT_EQ(Validate(idOnly).Message(),
            "metadata: name must start with a letter [metadata.name]\n"
            "metadata.parent_id: value is required [required]\n"
            "spec: value is required [required]");
}

}  // namespace
}  // namespace tarvix::validation
