// The example schemas as the test bed of the log redaction and the request
// validator: the example instance with its testing fixture, the audited demo
// resource and the audit test messages. Each row logs a message the way
// every request is logged and validates it as a command would before
// sending it. Then the bindings of the fixtures, and the placeholder areas.
#include <google/protobuf/any.pb.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/duration.pb.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/validation/validator.h"
#include "sdk/proto/redact/log_value.h"
#include "sdk/schemadocs/schema_pool.h"
#include "tarvix/annotations.pb.h"
#include "tarvix/example/audit/demo/v1/test_resource.pb.h"
#include "tarvix/example/audit/demo/v1/test_resource_requests.pb.h"
#include "tarvix/example/audit/test/test_message.pb.h"
#pragma GCC diagnostic push
// The testing fixture's header names its deprecated enum values.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include "tarvix/example/compute/v1alpha1/instance.pb.h"
#include "tarvix/example/compute/v1alpha1/instance_service.pb.h"
#include "tarvix/example/compute/v1alpha1/testing.pb.h"
#pragma GCC diagnostic pop
#include "testing/areas/schema.h"

namespace tarvix {
namespace {

namespace pb = google::protobuf;
namespace ex = tarvix::example::compute::v1alpha1;
namespace demo = tarvix::example::audit::demo::v1;
namespace at = tarvix::example::audit::test;
using pb::Any;
using pb::util::MessageDifferencer;

const std::string kHidden = "**HIDDEN**";
const std::string kEmptyURL = "type.googleapis.com/google.protobuf.Empty";

// PackFrom writes the type URL with the type.googleapis.com prefix, which is also the form
// expected of a packed message after redaction.
Any Pack(const pb::Message& m) {
  Any any;
  any.PackFrom(m);
  return any;
}

// Sets the URL and the bytes independently, for values that packing a real message can't produce:
// unknown types, other URL prefixes and bytes that don't decode.
Any Raw(const std::string& url, const std::string& value) {
  Any any;
  any.set_type_url(url);
  any.set_value(value);
  return any;
}

// Built from kEmptyURL during static initialization. Within one file that runs in order of
// declaration, so this must stay below the constant it uses.
const Any kEmpty = Raw(kEmptyURL, "");

// Fills the parent ID and the spec fields so that the result validates. Rows can then vary the
// description alone, or clear single fields to provoke chosen errors.
ex::Instance Instance(const std::string& description) {
  ex::Instance vm;
  vm.mutable_metadata()->set_parent_id("testresource-e00p");
  ex::InstanceSpec* spec = vm.mutable_spec();
  spec->set_zone_id("zone-a");
  spec->set_boot_disk_id("disk-e00b");
  spec->set_service_account_id("serviceaccount-e00s");
  spec->set_description(description);
  return vm;
}

// Shares its name with the message type, so the type has to be written with ex:: and the
// unqualified name is the function.
ex::WithSensitive WithSensitive(const std::string& secret, const std::string& notSecret) {
  ex::WithSensitive w;
  w.set_secret(secret);
  w.set_not_secret(notSecret);
  return w;
}

// The counterpart for the audited demo resource: valid as built, with only the sensitive field
// left to the caller.
demo::TestResource Resource(const std::string& sensitive) {
  demo::TestResource r;
  r.mutable_metadata()->set_parent_id("project-e00p");
  r.mutable_spec()->set_regular_field("regular");
  r.mutable_spec()->set_sensitive_field(sensitive);
  return r;
}

// A redacted TestSensitive whatever it held: the marked list and map hold one
// hidden element, the marked scalars are zero and the marked messages gone.
ex::TestSensitive HiddenSensitive() {
  ex::TestSensitive s;
  s.add_sio_str_list(kHidden);
  (*s.mutable_sio_str_map())[kHidden] = kHidden;
  return s;
}

// Describes one message three ways: as sent, as logged and as judged by the validator. The two
// forms are built separately, so the expected one is never derived from the code under test.
struct Case {
  std::string name;
  // Builders and not finished messages, because the rows are copied out of an initializer list and
  // a unique_ptr can't be copied. The base class pointer lets rows of different message types
  // share one table.
  std::function<std::unique_ptr<pb::Message>()> in;
  std::function<std::unique_ptr<pb::Message>()> logged;  // the logged form
  // The validation error ("" for a valid message); nullopt: not checked.
  std::optional<std::string> violations;
};

// Turns a function that fills an M into one that creates and fills a new M. M must be named at the
// call, since it can't be deduced from a lambda, and it also fixes the type behind auto& in the
// rows.
template <class M>
std::function<std::unique_ptr<pb::Message>()> Make(std::function<void(M&)> fill) {
  // The fill function is captured by value because the returned builder outlives this call.
  return [fill] {
    auto m = std::make_unique<M>();
    fill(*m);
    return m;
  };
}

// The rows are grouped by schema. Expected errors hold one line per violation in the form "path:
// message [rule id]", and an empty string demands that the message validates. Secrets contain the
// text "s3cret", which the test searches for in the logged bytes, so a new row needs that text in
// whatever should be hidden.
std::vector<Case> Cases() {
  return {
      // The example instance.
      {"instance: an empty description is hidden too", Make<ex::Instance>([](auto& m) { m = Instance(""); }),
       Make<ex::Instance>([](auto& m) { m = Instance(kHidden); }), ""},
      {"instance without spec is logged as it is, and needs one",
       Make<ex::Instance>([](auto& m) { m.mutable_metadata()->set_parent_id("testresource-e00p"); }),
       Make<ex::Instance>([](auto& m) { m.mutable_metadata()->set_parent_id("testresource-e00p"); }),
       "spec: value is required [required]"},
      {"instance spec: required fields", Make<ex::Instance>([](auto& m) {
         // The assignment replaces the whole message, so the fields have to be cleared after it.
         m = Instance("s3cret");
         m.mutable_spec()->clear_zone_id();
         m.mutable_spec()->clear_service_account_id();
       }),
       Make<ex::Instance>([](auto& m) {
         // Redaction must not fill the gaps: the logged form lacks the same two fields, and only
         // the description changes.
         m = Instance(kHidden);
         m.mutable_spec()->clear_zone_id();
         m.mutable_spec()->clear_service_account_id();
       }),
       "spec.zone_id: value is required [required]\nspec.service_account_id: value is required [required]"},
      {"list response: every item, in order", Make<ex::ListInstancesResponse>([](auto& m) {
         *m.add_items() = Instance("s3cret");
         // An item without a spec sits between two that have one. It must come out without a spec,
         // and the walk must go on to the item after it.
         m.add_items()->mutable_metadata()->set_name("no spec");
         *m.add_items() = Instance("s3cret two");
         m.set_next_page_token("next");
       }),
       Make<ex::ListInstancesResponse>([](auto& m) {
         *m.add_items() = Instance(kHidden);
         m.add_items()->mutable_metadata()->set_name("no spec");
         *m.add_items() = Instance(kHidden);
         m.set_next_page_token("next");
       }),
       std::nullopt},
      {"update request", Make<ex::UpdateInstanceRequest>([](auto& m) {
         m.mutable_metadata()->set_id("instance-e00x");
         m.mutable_spec()->set_description("s3cret");
         // The hostname isn't marked, so it shows that hiding the description leaves its
         // neighbours in the same spec alone.
         m.mutable_spec()->set_hostname("h");
       }),
       Make<ex::UpdateInstanceRequest>([](auto& m) {
         m.mutable_metadata()->set_id("instance-e00x");
         m.mutable_spec()->set_description(kHidden);
         m.mutable_spec()->set_hostname("h");
       }),
       std::nullopt},
      {"secret response and request carry no mark: logged in clear",
       Make<ex::GetSecretResponse>([](auto& m) { m.set_secret("clear"); }),
       Make<ex::GetSecretResponse>([](auto& m) { m.set_secret("clear"); }), ""},
      {"secret request needs both names", Make<ex::GetSecretRequest>([](auto& m) { m.set_secret_name("clear"); }),
       Make<ex::GetSecretRequest>([](auto& m) { m.set_secret_name("clear"); }),
       "instance_id: value is required [required]"},

      // The testing fixture.
      {"with sensitive: the secret is hidden, the rest kept",
       Make<ex::WithSensitive>([](auto& m) { m = WithSensitive("s3cret", "plain"); }),
       Make<ex::WithSensitive>([](auto& m) { m = WithSensitive(kHidden, "plain"); }), ""},
      {"test sensitive with nothing set", Make<ex::TestSensitive>([](auto&) {}),
       Make<ex::TestSensitive>([](auto& m) { m = HiddenSensitive(); }), ""},
      {"test sensitive: marked kinds, and secrets below unmarked fields", Make<ex::TestSensitive>([](auto& m) {
         // Two entries go in and one hidden element is expected, so the logged list doesn't reveal
         // how many there were. The map is treated likewise, its key "k" included.
         m.add_sio_str_list("s3cret a");
         m.add_sio_str_list("s3cret b");
         (*m.mutable_sio_str_map())["k"] = "s3cret";
         // These scalars have values other than zero so that their reset can be seen; there is no
         // text to put in their place.
         m.set_sio_bool(true);
         m.set_sio_int32(-4);
         m.set_sio_int64(5);
         m.set_sio_uint64(6);
         m.set_sio_enum(ex::SPECIFIED);
         m.mutable_sio_obj()->set_a(7);
         *m.mutable_sio_with_sensitive() = WithSensitive("s3cret", "gone too");
         *m.mutable_obj_with_sensitive() = WithSensitive("s3cret", "kept");
         *m.add_list_with_sensitive() = WithSensitive("s3cret", "first");
         *m.add_list_with_sensitive() = WithSensitive("", "second");
         (*m.mutable_map_with_sensitive())["key kept"] = WithSensitive("s3cret", "value");
       }),
       Make<ex::TestSensitive>([](auto& m) {
         // Starts from the fixed hidden form and adds what lies below unmarked fields. There the
         // structure stays: both list items, the key "key kept" and the values that aren't secret
         // survive, and only the secret inside each is replaced.
         m = HiddenSensitive();
         *m.mutable_obj_with_sensitive() = WithSensitive(kHidden, "kept");
         *m.add_list_with_sensitive() = WithSensitive(kHidden, "first");
         *m.add_list_with_sensitive() = WithSensitive(kHidden, "second");
         (*m.mutable_map_with_sensitive())["key kept"] = WithSensitive(kHidden, "value");
       }),
       ""},
      {"testing spec: packed messages, input-only fields", Make<ex::TestingSpec>([](auto& m) {
         *m.mutable_any() = Pack(WithSensitive("s3cret", "plain"));
         // A packed message with nothing to hide must come back with the same type and content.
         ex::TestSimple simple;
         simple.set_a(3);
         *m.mutable_any_out() = Pack(simple);
         // Replaced in the logged form even when it was never set, which is why the other
         // TestingSpec rows expect the hidden text without setting the field.
         m.set_sensitive_input_only("s3cret");
         m.add_sio_repeated("kept");
         (*m.mutable_sio_map())["kept"] = 1;
         // Kept here, although the field of the same name in TestSensitive is reset. Whether a
         // value is hidden can't be read off the field name.
         m.set_sio_bool(true);
         m.mutable_time()->set_seconds(9);
       }),
       Make<ex::TestingSpec>([](auto& m) {
         *m.mutable_any() = Pack(WithSensitive(kHidden, "plain"));
         ex::TestSimple simple;
         simple.set_a(3);
         *m.mutable_any_out() = Pack(simple);
         m.set_sensitive_input_only(kHidden);
         m.add_sio_repeated("kept");
         (*m.mutable_sio_map())["kept"] = 1;
         m.set_sio_bool(true);
         m.mutable_time()->set_seconds(9);
       }),
       ""},
      {"testing spec: unknown, empty and undecodable packed types become Empty",
       Make<ex::TestingSpec>([](auto& m) {
         *m.mutable_any() = Raw("type.googleapis.com/tarvix.nowhere.v1.Unknown", "s3cret");
         *m.mutable_any_out() = Raw("", "s3cret");
         // Setting a single marked number is enough to make the nested message present. It then
         // takes on the full hidden form, with the list and map elements that the input lacked.
         m.mutable_test_sensitive()->set_sio_int32(1);
       }),
       Make<ex::TestingSpec>([](auto& m) {
         *m.mutable_any() = kEmpty;
         *m.mutable_any_out() = kEmpty;
         m.set_sensitive_input_only(kHidden);
         *m.mutable_test_sensitive() = HiddenSensitive();
       }),
       ""},
      {"testing spec: a packed message that does not decode becomes Empty", Make<ex::TestingSpec>([](auto& m) {
         *m.mutable_any() = Raw("type.googleapis.com/tarvix.example.compute.v1alpha1.WithSensitive", "\xff\xff\xff");
       }),
       Make<ex::TestingSpec>([](auto& m) {
         *m.mutable_any() = kEmpty;
         // Only the packed value collapses to Empty. The rest of the message is still redacted as
         // usual, so one bad payload doesn't cost the whole log entry.
         m.set_sensitive_input_only(kHidden);
       }),
       std::nullopt},
      {"validators: greater than 1, an unset value included", Make<ex::TestingSpec>([](auto& m) {
         // Creates the nested message without setting anything in it. Its number then reads as 0,
         // which isn't greater than 1, so the rule fires for a value that nobody gave.
         m.mutable_test_tf_validators();
       }),
       Make<ex::TestingSpec>([](auto& m) {
         m.mutable_test_tf_validators();
         m.set_sensitive_input_only(kHidden);
       }),
       "test_tf_validators.test_protovalidate_main: value must be greater than 1 [int64.gt]"},
      {"validators: the message rule and the required oneof", Make<ex::TestTFValidators>([](auto& m) {
         // 2 is the smallest integer that passes the "greater than 1" rule, so the errors expected
         // here come from the other two rules alone.
         m.set_test_protovalidate_main(2);
         m.mutable_test_message()->set_a(1);
         m.mutable_test_message()->set_b(1);
         // Makes the message present with no member of its oneof chosen. The rule sits inside that
         // message, so it needs the message to exist before it can fail.
         m.mutable_test_oneof_requirement();
       }),
       Make<ex::TestTFValidators>([](auto& m) {
         m.set_test_protovalidate_main(2);
         m.mutable_test_message()->set_a(1);
         m.mutable_test_message()->set_b(1);
         m.mutable_test_oneof_requirement();
       }),
       "test_message: test validator triggered [test.terraform.protovalidate.message]\n"
       "test_oneof_requirement.test_oneof: exactly one field is required in oneof [required]"},
      {"validators: all rules met", Make<ex::TestTFValidators>([](auto& m) {
         m.set_test_protovalidate_main(2);
         // Only a differs from the row above, 2 in place of 1 with b still 1, and the message rule
         // no longer fires.
         m.mutable_test_message()->set_a(2);
         m.mutable_test_message()->set_b(1);
         // Setting a oneof member to 0 still counts as choosing it, so the required rule is met by
         // a zero.
         m.mutable_test_oneof_requirement()->set_b(0);
       }),
       Make<ex::TestTFValidators>([](auto& m) {
         m.set_test_protovalidate_main(2);
         m.mutable_test_message()->set_a(2);
         m.mutable_test_message()->set_b(1);
         m.mutable_test_oneof_requirement()->set_b(0);
       }),
       ""},

      // The audited demo resource.
      {"demo spec: an empty sensitive field is hidden, and both are required",
       Make<demo::TestResourceSpec>([](auto&) {}),
       Make<demo::TestResourceSpec>([](auto& m) { m.set_sensitive_field(kHidden); }),
       "regular_field: value is required [required]\nsensitive_field: value is required [required]"},
      {"demo resource without spec", Make<demo::TestResource>([](auto& m) {
         m.mutable_metadata()->set_parent_id("project-e00p");
         // The status isn't marked and must appear unchanged in the log next to the missing spec.
         m.mutable_status()->set_state(demo::TestResourceStatus::ERROR);
       }),
       Make<demo::TestResource>([](auto& m) {
         m.mutable_metadata()->set_parent_id("project-e00p");
         m.mutable_status()->set_state(demo::TestResourceStatus::ERROR);
       }),
       "spec: value is required [required]"},
      {"demo batch: the second resource has no spec", Make<demo::CreateTestResourcesBatchRequest>([](auto& m) {
         *m.add_resources() = Resource("s3cret");
         // Has metadata but neither a parent ID nor a spec. Both errors name resources[1], since
         // paths count from zero and the valid first resource adds none.
         m.add_resources()->mutable_metadata()->set_name("second");
       }),
       Make<demo::CreateTestResourcesBatchRequest>([](auto& m) {
         *m.add_resources() = Resource(kHidden);
         m.add_resources()->mutable_metadata()->set_name("second");
       }),
       "resources[1].metadata.parent_id: value is required [required]\nresources[1].spec: value is required [required]"},
      {"demo update batch", Make<demo::UpdateTestResourceBatchRequest>([](auto& m) {
         m.add_requests()->mutable_spec()->set_sensitive_field("s3cret");
         // An entirely empty request: it must stay in the list, and no spec may be created in it
         // to hold a hidden text.
         m.add_requests();
       }),
       Make<demo::UpdateTestResourceBatchRequest>([](auto& m) {
         m.add_requests()->mutable_spec()->set_sensitive_field(kHidden);
         m.add_requests();
       }),
       std::nullopt},

      // The audit test messages: only what is packed is redacted.
      {"any holding a demo resource", Make<at::TestMessagePublicWithAny>([](auto& m) {
         m.set_public_string("public");
         *m.mutable_any() = Pack(Resource("s3cret"));
       }),
       Make<at::TestMessagePublicWithAny>([](auto& m) {
         m.set_public_string("public");
         *m.mutable_any() = Pack(Resource(kHidden));
       }),
       ""},
      {"a packed message without redaction drops its unknown fields and gets the standard prefix",
       Make<at::TestMessageWithAnyFromAnotherPackage>([](auto& m) {
         at::TestMessageWithPrivateMessageField inner;
         inner.set_outer_public("kept");
         // Field number 1 isn't declared in this message, so the text is carried as an unknown
         // field. Such data has no descriptor that could mark it as sensitive, and the logged form
         // is expected without it.
         inner.GetReflection()->MutableUnknownFields(&inner)->AddLengthDelimited(1, "s3cret");
         *m.mutable_any() = Raw("example.com/tarvix.example.audit.test.TestMessageWithPrivateMessageField",
                                inner.SerializeAsString());
       }),
       Make<at::TestMessageWithAnyFromAnotherPackage>([](auto& m) {
         // The expected message is built without the unknown field and packed the normal way, so
         // the URL prefix "example.com" is replaced by "type.googleapis.com" as well.
         at::TestMessageWithPrivateMessageField inner;
         inner.set_outer_public("kept");
         *m.mutable_any() = Pack(inner);
       }),
       ""},
      {"repeated any: order and number kept", Make<at::TestMessagePublicWithRepeatedAny>([](auto& m) {
         *m.add_anies() = Pack(Resource("s3cret"));
         *m.add_anies() = Raw("type.googleapis.com/tarvix.nowhere.v1.Unknown", "s3cret");
         *m.add_anies() = Pack(WithSensitive("s3cret", "plain"));
       }),
       Make<at::TestMessagePublicWithRepeatedAny>([](auto& m) {
         *m.add_anies() = Pack(Resource(kHidden));
         *m.add_anies() = kEmpty;
         *m.add_anies() = Pack(WithSensitive(kHidden, "plain"));
       }),
       ""},
      {"any inside an any: both levels", Make<at::TestMessagePublicWithAny>([](auto& m) {
         // The inner message is only bytes inside the outer one. To hide the secret, each level
         // has to be unpacked, redacted and packed again from the inside out.
         at::TestMessagePublicWithAny inner;
         inner.set_public_string("inner");
         *inner.mutable_any() = Pack(Resource("s3cret"));
         *m.mutable_any() = Pack(inner);
       }),
       Make<at::TestMessagePublicWithAny>([](auto& m) {
         at::TestMessagePublicWithAny inner;
         inner.set_public_string("inner");
         *inner.mutable_any() = Pack(Resource(kHidden));
         *m.mutable_any() = Pack(inner);
       }),
       ""},
      {"common types keep time and duration", Make<at::TestMessagePublicWithCommonTypes>([](auto& m) {
         *m.mutable_any() = Pack(Resource("s3cret"));
         // Time and duration are messages too, but they hold nothing marked, so the walk must pass
         // them through unchanged.
         m.mutable_time()->set_seconds(1700000000);
         m.mutable_duration()->set_nanos(5);
       }),
       Make<at::TestMessagePublicWithCommonTypes>([](auto& m) {
         *m.mutable_any() = Pack(Resource(kHidden));
         m.mutable_time()->set_seconds(1700000000);
         m.mutable_duration()->set_nanos(5);
       }),
       ""},
      {"nested public with any: absent, then present", Make<at::TestMessageWithNestedPublicWithAny>([](auto& m) {
         // The nested message isn't set, and an unset one must not appear in the log as present
         // but empty.
         m.set_public_string("no any");
       }),
       Make<at::TestMessageWithNestedPublicWithAny>([](auto& m) { m.set_public_string("no any"); }), ""},
      {"nested public with any", Make<at::TestMessageWithNestedPublicWithAny>([](auto& m) {
         *m.mutable_publicwithany()->mutable_any() = Pack(WithSensitive("s3cret", ""));
       }),
       Make<at::TestMessageWithNestedPublicWithAny>([](auto& m) {
         *m.mutable_publicwithany()->mutable_any() = Pack(WithSensitive(kHidden, ""));
       }),
       ""},
  };
}

// Runs each row through the same steps: build, log, compare with the expected form, search for
// leaks, check that the input is unchanged, then validate the input.
TEST(ExampleSchema, LoggedAndValidated) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<pb::Message> in = c.in();
    // Taken before logging, so that the later comparison can show whether redaction wrote to the
    // message it was given.
    const std::string before = in->SerializeAsString();
    auto logged = redact::RedactedMessage::Of(*in);
    // The message is dereferenced in the comparison below, so a null one has to end the test here.
    ASSERT_NE(logged->message(), nullptr);
    std::unique_ptr<pb::Message> want = c.logged();
    // Equals tells an absent submessage from one that is present but empty, so redaction that
    // creates messages on its way fails here.
    EXPECT_TRUE(MessageDifferencer::Equals(*logged->message(), *want))
        << "\n got  {" << logged->message()->ShortDebugString() << "}\n want {" << want->ShortDebugString() << "}";
    // A second check that doesn't depend on the expected form. Strings are stored as plain bytes
    // in the encoding, also inside packed messages, so a search of the whole output finds a leak
    // at any depth.
    EXPECT_EQ(logged->message()->SerializeAsString().find("s3cret"), std::string::npos) << "a secret survived";
    // Logging copies: the message that is then sent is untouched.
    EXPECT_EQ(in->SerializeAsString(), before);
    // Tests whether an expectation was given, not whether it is empty: nullopt skips the
    // validation, while "" requires it to succeed.
    if (c.violations) {
      Error err = validation::Validate(*in);
      EXPECT_EQ(err ? err.Message() : "", *c.violations);
    }
  }
  // An absent message is logged as absent.
  auto absent = redact::RedactedMessage::Of(static_cast<const ex::TestingSpec*>(nullptr));
  // The wrapper itself exists even for a null message, so callers can ask it for the text without
  // a check of their own.
  EXPECT_EQ(absent->message(), nullptr);
  EXPECT_EQ(absent->Text(), "");
}

TEST(ExampleSchema, Bindings) {
  ex::TestingSpec spec;
  EXPECT_FALSE(spec.has_dur());
  EXPECT_FALSE(spec.has_time());
  spec.mutable_time()->set_seconds(1);
  EXPECT_FALSE(spec.has_dur());
  // dur and time are alternatives in one oneof, so setting the time selects it and leaves
  // has_dur() false.
  EXPECT_EQ(spec.wellknown_case(), ex::TestingSpec::kTime);

  // An empty message chosen in a oneof stays chosen.
  ex::TestingSpec choice;
  choice.mutable_empty_choice_first();
  ex::TestingSpec decoded;
  // A present message without content is still written as its tag and a zero length, and that is
  // what carries the choice through the round trip.
  ASSERT_TRUE(decoded.ParseFromString(choice.SerializeAsString()));
  EXPECT_EQ(decoded.empty_choice_case(), ex::TestingSpec::kEmptyChoiceFirst);

  // Presence: a set 0 is written only where the field has presence.
  ex::TestScalarOptionals optionals;
  optionals.set_int32_field(0);
  ex::TestScalarOptionals back;
  ASSERT_TRUE(back.ParseFromString(optionals.SerializeAsString()));
  // The zero was written to the wire because the field is optional, so the decoded message still
  // knows that it was set.
  EXPECT_TRUE(back.has_int32_field());
  ex::TestScalars scalars;
  scalars.set_int32_field(0);
  // Here a field set to 0 looks the same as one that was never set and takes no bytes at all.
  EXPECT_EQ(scalars.ByteSizeLong(), 0u);

  // A number the message lacks is kept as an unknown field when decoding.
  at::TestMessageWithStringFields withUnknown;
  pb::UnknownFieldSet extra;
  // Hand-made bytes with a field number 1 that TestMessageWithStringFields doesn't declare.
  extra.AddLengthDelimited(1, "other");
  std::string bytes;
  extra.SerializeToString(&bytes);
  ASSERT_TRUE(withUnknown.ParseFromString(bytes));
  EXPECT_EQ(withUnknown.GetReflection()->GetUnknownFields(withUnknown).field_count(), 1);

  at::TestMessageWithOneof oneof;
  oneof.set_oneof_int(3);
  // Reading a member that isn't chosen gives its default and leaves the choice as it was, as the
  // next check confirms.
  EXPECT_EQ(oneof.oneof_str(), "");
  EXPECT_EQ(oneof.test_oneof_case(), at::TestMessageWithOneof::kOneofInt);

  // A state without a name prints as its number; an unset one is CREATED.
  demo::TestResourceStatus status;
  EXPECT_EQ(status.state(), demo::TestResourceStatus::CREATED);
  // Proto3 enums accept any number that fits, so 7 is stored without an error although the schema
  // has no name for it.
  status.set_state(static_cast<demo::TestResourceStatus::State>(7));
  EXPECT_EQ(status.ShortDebugString(), "state: 7");
}

// The resources that may be moved say so in their message options; the
// others carry no behaviour.
TEST(ExampleSchema, ResourceBehaviors) {
  struct Case {
    std::string message;
    std::vector<int> behaviors;
  };
  // The option belongs to the resource message itself: Instance is movable, while its own
  // InstanceSpec carries nothing. Empty lists make sure that the mark hasn't spread to other
  // messages.
  const std::vector<Case> cases = {
      {"tarvix.example.compute.v1alpha1.Instance", {tarvix::MOVABLE}},
      {"tarvix.example.compute.v1alpha1.InstanceSpec", {}},
      {"tarvix.example.audit.demo.v1.MovableTestResource", {tarvix::MOVABLE}},
      {"tarvix.example.audit.demo.v1.TestResource", {}},
  };
  for (const Case& c : cases) {
    const pb::Descriptor* m = areas::Message(c.message);
    ASSERT_NE(m, nullptr) << c.message;
    const auto& got = m->options().GetRepeatedExtension(tarvix::resource_behavior);
    EXPECT_EQ(std::vector<int>(got.begin(), got.end()), c.behaviors) << c.message;
  }
}

TEST(ExampleSchema, RegisteredFiles) {
  // Files that declare nothing are found by name all the same.
  struct Case {
    std::string file, package;
  };
  const std::vector<Case> empty = {
      {"tarvix/connect/v1/router.proto", "tarvix.connect.v1"},
      {"tarvix/example/compute/v1alpha1/reflections_gateway_only_service.proto", "tarvix.example.compute.v1alpha1"},
      {"tarvix/example/audit/demo/v1/test_resource_async_service.proto", "tarvix.example.audit.demo.v1"},
      {"tarvix/example/audit/test/v2/audit_test_service.proto", "tarvix.example.audit.test.v2"},
  };
  for (const Case& c : empty) {
    const pb::FileDescriptor* f = schemadocs::FindFile(c.file);
    ASSERT_NE(f, nullptr) << c.file;
    EXPECT_EQ(f->package(), c.package);
    // Counts can't be negative, so a zero sum means that each one is zero. Dependencies are
    // included, so these files must not import anything either.
    EXPECT_EQ(f->dependency_count() + f->message_type_count() + f->enum_type_count() + f->service_count(), 0)
        << c.file;
  }
  // The placeholder areas: 44 files that declare no type and no service.
  std::map<std::string, int> placeholders;
  for (const pb::FileDescriptorProto* f : areas::SchemaFiles()) {
    // The trailing dot makes the match end at a package boundary, so a package that merely starts
    // with the same letters isn't counted.
    for (const char* pkg : {"tarvix.alerting.", "tarvix.builder.", "tarvix.connect.", "tarvix.edge.", "tarvix.firewall."}) {
      if (!f->package().starts_with(pkg)) continue;
      // The prefixes exclude one another, so a file is counted at most once. A prefix that matches
      // no file gets no entry, and the map comparison below then fails.
      ++placeholders[pkg];
      EXPECT_EQ(f->message_type_size() + f->enum_type_size() + f->service_size() + f->extension_size(), 0)
          << f->name();
    }
  }
  // The counts add up to 4 + 5 + 20 + 13 + 2 = 44. Adding or removing a file in one of these areas
  // means changing its number here.
  EXPECT_EQ(placeholders, (std::map<std::string, int>{{"tarvix.alerting.", 4},
                                                      {"tarvix.builder.", 5},
                                                      {"tarvix.connect.", 20},
                                                      {"tarvix.edge.", 13},
                                                      {"tarvix.firewall.", 2}}));
  const pb::FileDescriptor* another = schemadocs::FindFile("tarvix/example/audit/test/message_another_package.proto");
  ASSERT_NE(another, nullptr);
  // The package differs from the directory the file lies in, so the path alone doesn't tell which
  // package its types belong to.
  EXPECT_EQ(another->package(), "tarvix.example.audit.another");
  const pb::ServiceDescriptor* demoService = areas::Service("tarvix.example.audit.demo.v1.TestResourceService");
  ASSERT_NE(demoService, nullptr);
  EXPECT_EQ(demoService->method_count(), 9);
}

}  // namespace
}  // namespace tarvix
