/*
 * Compares the JSON of hand-built messages with exact strings, reads a large message back through
 * protobuf's own JSON parser, and holds the quick check to the encoder's verdict. Most table cases
 * go through Of, which makes a message of the given type, fills it and passes it to Compact; an
 * error becomes ordinary text there, so successes and failures share one table. The EncodeCheck
 * tests set the result of Encoded against SurelyEncodes on listed cases, on random messages, and
 * on a proto2 schema built at run time.
 */
#include "cli/output/marshal/proto_json.h"

#include <google/protobuf/any.pb.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/duration.pb.h>
#include <google/protobuf/empty.pb.h>
#include <google/protobuf/field_mask.pb.h>
#include <google/protobuf/struct.pb.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/message_differencer.h>
#include <google/protobuf/wrappers.pb.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "cli/output/marshal/json_writer.h"
#include "marshaltest/marshal_test.pb.h"

namespace tarvix::marshal {
namespace {

namespace pb = google::protobuf;
using marshaltest::Color;
using marshaltest::Inner;
using marshaltest::Rich;
using marshaltest::Scalars;
using marshaltest::WellKnown;

// The compact JSON of a message, or "error: <text>".
std::string Compact(const pb::Message& m, bool emitUnpopulated = false) {
  auto node = MessageToNode(m, ProtoJSONOptions{.emitUnpopulated = emitUnpopulated});
  // The prefix keeps a failure apart from any JSON text, so a case that expects output cannot pass
  // on an error.
  if (!node.ok()) return "error: " + node.error().Message();
  return WriteJSON(*node, JSONStyle{.indent = 0});
}

// M has to be named at the call, as in Of<Scalars>, because it cannot be deduced from a lambda.
// The fill function is copied into the result, which may run after Of has returned.
template <class M>
std::function<std::string()> Of(std::function<void(M&)> fill, bool emitUnpopulated = false) {
  return [fill, emitUnpopulated] {
    // A fresh message for each run, so no case sees the fields of another.
    M m;
    fill(m);
    return Compact(m, emitUnpopulated);
  };
}

struct Case {
  std::string name;
  // Deferred: the message is built and encoded only when RunCases reaches the case.
  std::function<std::string()> run;
  std::string want;
};

void RunCases(const std::vector<Case>& cases) {
  // EXPECT rather than ASSERT, so one wrong case does not hide those after it; the name tells
  // which one it was.
  for (const Case& c : cases) EXPECT_EQ(c.run(), c.want) << c.name;
}

// The bytes case passes its length because the data starts with a zero byte. 00 ff fe splits into
// the groups 0, 15, 63, 62, which are "AP/+"; the remaining 01 gives 0 and 16, "AQ", and two
// padding signs.
TEST(ProtoJSONTest, Scalars) {
  const double inf = std::numeric_limits<double>::infinity();
  RunCases({
      {"nothing set", Of<Scalars>([](Scalars&) {}), "{}"},
      {"64-bit integers are strings, 32-bit are numbers", Of<Scalars>([](Scalars& m) {
         // The smallest int cannot be written as one int literal, since 2147483648 alone does not
         // fit an int.
         m.set_f_int32(-2147483647 - 1);
         // This and the largest uint64 below are the longest integer texts, 20 characters each.
         m.set_f_int64(std::numeric_limits<int64_t>::min());
         m.set_f_uint32(4294967295u);
         m.set_f_uint64(std::numeric_limits<uint64_t>::max());
         // The zigzag and fixed-width types share the C++ types of int64 and uint64, so they must
         // come out as strings too.
         m.set_f_sint64(-1);
         m.set_f_fixed64(1);
         m.set_f_sfixed64(-2);
       }),
       R"({"f_int32":-2147483648,"f_int64":"-9223372036854775808","f_uint32":4294967295,)"
       R"("f_uint64":"18446744073709551615","f_sint64":"-1","f_fixed64":"1","f_sfixed64":"-2"})"},
      {"floats shortest, from their own width", Of<Scalars>([](Scalars& m) {
         m.set_f_double(0.1);
         // Would print as 0.10000000149011612 if the float were widened to double before
         // formatting.
         m.set_f_float(0.1f);
       }),
       R"({"f_double":0.1,"f_float":0.1})"},
      {"non-finite floats are strings", Of<Scalars>([inf](Scalars& m) {
         m.set_f_double(-inf);
         // NaN compares unequal to zero and so counts as set, which lets it reach the output
         // without emitUnpopulated.
         m.set_f_float(std::nanf(""));
       }),
       R"({"f_double":"-Infinity","f_float":"NaN"})"},
      {"negative zero is set", Of<Scalars>([](Scalars& m) { m.set_f_double(-0.0); }),
       R"({"f_double":-0})"},
      {"bytes in padded base64",
       Of<Scalars>([](Scalars& m) { m.set_f_bytes(std::string("\x00\xff\xfe\x01", 4)); }),
       R"({"f_bytes":"AP/+AQ=="})"},
      {"invalid UTF-8 in a string", Of<Scalars>([](Scalars& m) { m.set_f_string("a\xff"); }),
       "error: field tarvix.marshaltest.Scalars.f_string contains invalid UTF-8"},
      {"enum by name, unknown number as number", Of<Rich>([](Rich& m) {
         m.set_color(marshaltest::DARK_BLUE);
         m.add_colors(marshaltest::RED);
         // Color has no value numbered 42, so the lookup by number finds nothing and the number
         // itself is written.
         m.add_colors(static_cast<Color>(42));
       }),
       R"({"color":"DARK_BLUE","colors":["RED",42]})"},
  });
}

// Protobuf maps promise no iteration order, so these strings hold only because the entries are
// sorted. By text, "10" would come before "2"; by value, -3, 2, 10 is right. The unsigned key
// 4000000000 would be negative as an int32 and would then sort before 9. The two-error case has a
// bad key under "z" and a bad value under "a": the value is reported, because "a" is written
// first.
TEST(ProtoJSONTest, MapsAndOrder) {
  RunCases({
      {"declaration order, not field numbers", Of<Rich>([](Rich& m) {
         // Set before the id on purpose: the order of the calls must not show in the output.
         m.mutable_scalars()->set_f_bool(true);
         m.set_id("x");
       }),
       R"({"id":"x","scalars":{"f_bool":true}})"},
      {"string keys by bytes", Of<Rich>([](Rich& m) {
         (*m.mutable_labels())["b"] = "2";
         (*m.mutable_labels())["B"] = "3";
         (*m.mutable_labels())["a"] = "1";
       }),
       R"({"labels":{"B":"3","a":"1","b":"2"}})"},
      {"signed integer keys by value", Of<Rich>([](Rich& m) {
         (*m.mutable_counters())[10] = 1;
         (*m.mutable_counters())[-3] = 2;
         (*m.mutable_counters())[2] = 3;
       }),
       R"({"counters":{"-3":"2","2":"3","10":"1"}})"},
      {"unsigned keys by value, enum values by name", Of<Rich>([](Rich& m) {
         (*m.mutable_color_by_code())[4000000000u] = marshaltest::GREEN;
         (*m.mutable_color_by_code())[9] = marshaltest::RED;
       }),
       R"({"color_by_code":{"9":"RED","4000000000":"GREEN"}})"},
      {"false before true", Of<Rich>([](Rich& m) {
         (*m.mutable_flags())[true] = "t";
         (*m.mutable_flags())[false] = "f";
       }),
       R"({"flags":{"false":"f","true":"t"}})"},
      {"message values, an empty one as {}", Of<Rich>([](Rich& m) {
         (*m.mutable_by_id())[2].set_name("two");
         (*m.mutable_by_id())[1];
       }),
       R"({"by_id":{"1":{},"2":{"name":"two"}}})"},
      // Invalid text anywhere fails; of two, the first in the output's order.
      {"invalid UTF-8 in a key", Of<Rich>([](Rich& m) {
         (*m.mutable_labels())["z"] = "ok";
         (*m.mutable_labels())["\xff"] = "ok";
       }),
       "error: field tarvix.marshaltest.Rich.LabelsEntry.key contains invalid UTF-8"},
      {"a value before a later key", Of<Rich>([](Rich& m) {
         (*m.mutable_labels())["z\xff"] = "ok";
         (*m.mutable_labels())["a"] = "\xfe";
       }),
       "error: field tarvix.marshaltest.Rich.LabelsEntry.value contains invalid UTF-8"},
      {"inside a message value", Of<Rich>([](Rich& m) {
         (*m.mutable_by_id())[7].set_name("\xff");
       }),
       "error: field tarvix.marshaltest.Inner.name contains invalid UTF-8"},
      {"in a list", Of<Rich>([](Rich& m) {
         m.add_tags("fine");
         // The first byte of a two-byte sequence with nothing after it.
         m.add_tags("\xc3");
       }),
       "error: field tarvix.marshaltest.Rich.tags contains invalid UTF-8"},
  });
}

// Covers which fields appear when unset. A field with presence of its own, such as a oneof member
// or an optional field, is written when set even if its value is zero, and stays out when unset
// even with emitUnpopulated.
TEST(ProtoJSONTest, Unpopulated) {
  RunCases({
      {"without: oneof member and optional fields when set, also to zero", Of<Rich>([](Rich& m) {
         // Calling the mutable accessor is enough to select the oneof member, although nothing is
         // put into it.
         m.mutable_choice_inner();
         m.set_opt_count(0);
       }),
       R"({"choice_inner":{},"opt_count":0})"},
      {"with: zero scalars, [] and {}, null messages; unset oneof and optional left out",
       Of<Inner>([](Inner&) {}, true), R"({"name":"","size":"0","color":"COLOR_UNSPECIFIED"})"},
      {"with: a set oneof member and a set optional appear in place",
       Of<Rich>(
           [](Rich& m) {
             // Only the chosen member appears; choice_inner of the same oneof has no entry in the
             // expected text, not even null.
             m.set_choice_text("c");
             m.set_opt_name("o");
           },
           true),
       R"({"id":"","scalars":null,"color":"COLOR_UNSPECIFIED","inner":null,"numbers":[],)"
       R"("tags":[],"items":[],"colors":[],"labels":{},"by_id":{},"flags":{},"counters":{},)"
       R"("color_by_code":{},"choice_text":"c","opt_name":"o","well_known":null,"anys":[],)"
       R"("blobs":[]})"},
      {"with: reaches into set messages, Any contents included",
       Of<WellKnown>(
           [](WellKnown& m) {
             Inner inner;
             // A default Inner packs to no bytes at all, so the zero fields expected after "@type"
             // show that the option reaches the unpacked message.
             m.mutable_any()->PackFrom(inner);
             // Set but empty, so it encodes as the epoch, while the unset duration next to it is
             // null.
             m.mutable_timestamp();
           },
           true),
       R"({"timestamp":"1970-01-01T00:00:00Z","duration":null,"details":null,"value":null,)"
       R"("list_value":null,"field_mask":null,"any":{"@type":"type.googleapis.com/)"
       R"(tarvix.marshaltest.Inner","name":"","size":"0","color":"COLOR_UNSPECIFIED"},)"
       R"("empty":null,"bool_value":null,"int32_value":null,"int64_value":null,)"
       R"("uint32_value":null,"uint64_value":null,"float_value":null,"double_value":null,)"
       R"("string_value":null,"bytes_value":null,"timestamps":[],"values":{}})"},
  });
}

// A field left out is absent at every depth, whether it is set, unset with
// the unset fields shown, or inside a list or a map.
TEST(ProtoJSONTest, FieldsLeftOut) {
  // Matches by short name in whichever message the field occurs, so it hits labels in Rich and
  // name in Inner alike.
  auto named = [](const pb::FieldDescriptor& f) { return f.name() == "name" || f.name() == "labels"; };
  // A variant of Compact that also passes leaveOut, which Compact has no parameter for.
  auto encode = [&](const pb::Message& m, bool emitUnpopulated) {
    auto node = MessageToNode(m, ProtoJSONOptions{.emitUnpopulated = emitUnpopulated, .leaveOut = named});
    if (!node.ok()) return "error: " + node.error().Message();
    return WriteJSON(*node, JSONStyle{.indent = 0});
  };
  Rich set;
  set.set_id("r");
  (*set.mutable_labels())["k"] = "v";
  // Its only field is left out, yet the element stays as {}, so the positions in the list do not
  // shift.
  set.add_items()->set_name("first");
  set.add_items()->set_size(2);
  (*set.mutable_by_id())[1].set_name("one");
  EXPECT_EQ(encode(set, false), R"({"id":"r","items":[{},{"size":"2"}],"by_id":{"1":{}}})");
  // With emitUnpopulated an unset name would be written as ""; leaving it out has to win.
  EXPECT_EQ(encode(Inner(), true), R"({"size":"0","color":"COLOR_UNSPECIFIED"})");
}

TEST(ProtoJSONTest, WellKnownTypes) {
  // The numbers are captured by value, since the case runs after this lambda has returned.
  auto ts = [](int64_t s, int32_t n) {
    return Of<pb::Timestamp>([s, n](pb::Timestamp& m) {
      m.set_seconds(s);
      m.set_nanos(n);
    });
  };
  auto dur = [](int64_t s, int32_t n) {
    return Of<pb::Duration>([s, n](pb::Duration& m) {
      m.set_seconds(s);
      m.set_nanos(n);
    });
  };
  // Timestamps are tried at both ends of their range, years 1 to 9999, and one second before the
  // first. The fraction has 0, 3, 6 or 9 digits, the fewest that lose nothing: 500000000 nanos
  // give ".500" and 1000 give ".000001". A duration of 0 seconds and -1000 nanos needs its minus
  // sign written although the seconds are zero.
  RunCases({
      {"timestamp epoch", ts(0, 0), R"("1970-01-01T00:00:00Z")"},
      {"timestamp millis", ts(1714557600, 500000000), R"("2024-05-01T10:00:00.500Z")"},
      {"timestamp micros", ts(1714557600, 1000), R"("2024-05-01T10:00:00.000001Z")"},
      {"timestamp nanos", ts(1714557600, 1), R"("2024-05-01T10:00:00.000000001Z")"},
      {"timestamp before the epoch", ts(-1, 0), R"("1969-12-31T23:59:59Z")"},
      {"timestamp leap day", ts(951782400, 0), R"("2000-02-29T00:00:00Z")"},
      {"timestamp first", ts(-62135596800, 0), R"("0001-01-01T00:00:00Z")"},
      {"timestamp last", ts(253402300799, 999999999), R"("9999-12-31T23:59:59.999999999Z")"},
      {"timestamp too early", ts(-62135596801, 0),
       "error: google.protobuf.Timestamp: seconds out of range -62135596801"},
      {"timestamp negative nanos", ts(0, -1),
       "error: google.protobuf.Timestamp: nanos out of range -1"},
      {"duration zero", dur(0, 0), R"("0s")"},
      {"duration seconds", dur(90, 0), R"("90s")"},
      {"duration half", dur(1, 500000000), R"("1.500s")"},
      {"duration negative fraction", dur(0, -1000), R"("-0.000001s")"},
      {"duration negative", dur(-3, -5), R"("-3.000000005s")"},
      {"duration signs differ", dur(1, -1),
       "error: google.protobuf.Duration: signs of seconds and nanos do not match"},
      {"duration too long", dur(315576000001, 0),
       "error: google.protobuf.Duration: seconds out of range 315576000001"},
      {"wrappers are their values", Of<WellKnown>([](WellKnown& m) {
         // A wrapper that is set is written even when it holds false or "", as presence belongs to
         // the wrapper message.
         m.mutable_bool_value()->set_value(false);
         m.mutable_int32_value()->set_value(-1);
         m.mutable_int64_value()->set_value(5);
         m.mutable_uint32_value()->set_value(7);
         m.mutable_uint64_value()->set_value(8);
         m.mutable_float_value()->set_value(1.5f);
         // Infinity is allowed in a DoubleValue and becomes a string; the same number in a Value
         // is an error.
         m.mutable_double_value()->set_value(std::numeric_limits<double>::infinity());
         m.mutable_string_value()->set_value("");
         m.mutable_bytes_value()->set_value("hi");
       }),
       R"({"bool_value":false,"int32_value":-1,"int64_value":"5","uint32_value":7,)"
       R"("uint64_value":"8","float_value":1.5,"double_value":"Infinity","string_value":"",)"
       R"("bytes_value":"aGk="})"},
      {"struct sorted, values of every kind", Of<pb::Struct>([](pb::Struct& m) {
         // Has to be a reference; a plain auto would copy the map and leave the message empty.
         auto& f = *m.mutable_fields();
         f["z"].set_null_value(pb::NULL_VALUE);
         f["b"].set_bool_value(true);
         f["n"].set_number_value(2.5);
         // Held as a double, but expected without a fraction.
         f["i"].set_number_value(3);
         f["s"].set_string_value("x");
         f["l"].mutable_list_value()->add_values()->set_string_value("y");
         (*f["o"].mutable_struct_value()->mutable_fields())["k"].set_number_value(1e21);
       }),
       R"({"b":true,"i":3,"l":["y"],"n":2.5,"o":{"k":1e+21},"s":"x","z":null})"},
      {"empty struct and list", Of<WellKnown>([](WellKnown& m) {
         // The mutable calls alone make both members present, so they appear as {} and [] instead
         // of being left out.
         m.mutable_details();
         m.mutable_list_value();
       }),
       R"({"details":{},"list_value":[]})"},
      {"value without a kind", Of<pb::Value>([](pb::Value&) {}),
       "error: google.protobuf.Value: none of the oneof fields is set"},
      {"value with NaN", Of<pb::Value>([](pb::Value& m) { m.set_number_value(std::nan("")); }),
       "error: google.protobuf.Value.number_value: invalid NaN value"},
      {"field mask in lower camel case", Of<pb::FieldMask>([](pb::FieldMask& m) {
         // Each underscore with the letter after it becomes a capital, within the parts between
         // the dots: boot_disk turns into bootDisk. A path such as "a_B" is rejected because it
         // could not be turned back.
         m.add_paths("spec.boot_disk.attach_mode");
         m.add_paths("metadata");
       }),
       R"("spec.bootDisk.attachMode,metadata")"},
      {"empty field mask", Of<pb::FieldMask>([](pb::FieldMask&) {}), R"("")"},
      {"field mask path with an empty part",
       Of<pb::FieldMask>([](pb::FieldMask& m) { m.add_paths("a..b"); }),
       "error: google.protobuf.FieldMask.paths contains invalid path: \"a..b\""},
      {"field mask path that cannot round trip",
       Of<pb::FieldMask>([](pb::FieldMask& m) { m.add_paths("a_B"); }),
       "error: google.protobuf.FieldMask.paths contains irreversible value \"a_B\""},
      {"empty", Of<pb::Empty>([](pb::Empty&) {}), "{}"},
  });
}

TEST(ProtoJSONTest, Any) {
  auto packed = [](const pb::Message& inner) {
    // Keeps a reference to the message, so the argument must live until RunCases has finished; the
    // locals below do.
    return Of<pb::Any>([&inner](pb::Any& m) { m.PackFrom(inner); });
  };
  Inner inner;
  inner.set_name("n");
  inner.set_color(marshaltest::RED);
  pb::Duration duration;
  duration.set_seconds(2);
  pb::Empty empty;
  pb::Any nested;
  // Any has a JSON form of its own, so the inner one goes under "value" and carries a second
  // "@type".
  nested.PackFrom(inner);
  RunCases({
      {"message: @type first, then its fields", packed(inner),
       R"({"@type":"type.googleapis.com/tarvix.marshaltest.Inner","name":"n","color":"RED"})"},
      {"well-known type under value", packed(duration),
       R"({"@type":"type.googleapis.com/google.protobuf.Duration","value":"2s"})"},
      {"empty under value", packed(empty),
       R"({"@type":"type.googleapis.com/google.protobuf.Empty","value":{}})"},
      {"any inside any", packed(nested),
       R"({"@type":"type.googleapis.com/google.protobuf.Any","value":{"@type":)"
       R"("type.googleapis.com/tarvix.marshaltest.Inner","name":"n","color":"RED"}})"},
      {"nothing set", Of<pb::Any>([](pb::Any&) {}), "{}"},
      {"value without type", Of<pb::Any>([](pb::Any& m) { m.set_value("x"); }),
       "error: google.protobuf.Any: type_url is not set"},
      {"unknown type",
       Of<pb::Any>([](pb::Any& m) { m.set_type_url("type.googleapis.com/tarvix.Nope"); }),
       "error: google.protobuf.Any: unable to resolve \"type.googleapis.com/tarvix.Nope\": "
       "message type not found"},
      {"bytes that do not parse", Of<pb::Any>([](pb::Any& m) {
         m.set_type_url("type.googleapis.com/tarvix.marshaltest.Inner");
         // A single byte with its continuation bit set is an unfinished varint, so parsing stops
         // at the first tag.
         m.set_value("\xff");
       }),
       "error: google.protobuf.Any: unable to unmarshal "
       "\"type.googleapis.com/tarvix.marshaltest.Inner\""},
  });
}

// What the writer produces, the stock strict reader takes back unchanged.
TEST(ProtoJSONTest, ReadsBackAsTheSameMessage) {
  // Fills the fields whose text is easiest to get wrong: escapes, extreme numbers, non-string map
  // keys, explicit zero values and well-known types.
  Rich m;
  m.set_id("r\n\"1\"");
  // The largest float and, below, the smallest positive double: their shortest texts must still
  // read back to exactly these values.
  m.mutable_scalars()->set_f_float(3.4028235e38f);
  m.mutable_scalars()->set_f_double(5e-324);
  m.mutable_scalars()->set_f_uint64(std::numeric_limits<uint64_t>::max());
  m.mutable_scalars()->set_f_bytes("\x01\x02\x03");
  m.add_numbers(-1);
  (*m.mutable_flags())[true] = "t";
  (*m.mutable_by_id())[-4].set_size(9);
  // An empty choice and, next, a zero count survive only if the writer shows them, since leaving
  // them out would read back as unset.
  m.set_choice_text("");
  m.set_opt_count(0);
  WellKnown& wk = *m.mutable_well_known();
  wk.mutable_timestamp()->set_nanos(1000);
  // Zero seconds with negative nanos: the minus sign in the text is the only trace of the sign.
  wk.mutable_duration()->set_nanos(-1);
  // Travels as "a.bC" and has to come back as "a.b_c".
  wk.mutable_field_mask()->add_paths("a.b_c");
  (*wk.mutable_values())["v"].mutable_list_value()->add_values()->set_bool_value(true);
  wk.mutable_uint64_value()->set_value(1);
  pb::Duration d;
  d.set_seconds(1);
  // One packed type with a JSON form of its own and then one without, so that both layouts of Any
  // are read back.
  m.add_anys()->PackFrom(d);
  m.add_anys()->PackFrom(Inner());

  auto node = MessageToNode(m);
  ASSERT_TRUE(node.ok()) << node.error().Message();
  Rich back;
  // With its default options the parser rejects unknown names, so a wrong field name fails here
  // instead of being skipped.
  const auto status = pb::util::JsonStringToMessage(WriteJSON(*node), &back);
  ASSERT_TRUE(status.ok()) << status.message();
  // Equals also tells a field set to its default from an unset one, where the field tracks
  // presence.
  EXPECT_TRUE(pb::util::MessageDifferencer::Equals(m, back)) << m.ShortDebugString() << "\n"
                                                             << back.ShortDebugString();
}

// The verdict of EncodeMessage: "" or the error.
std::string Encoded(const pb::Message& m) {
  NullSink none;
  // Only the returned error matters; the events sent to the sink are not examined.
  Error err = EncodeMessage(m, {}, none);
  return err ? err.Message() : "";
}

// The quick check clears a message exactly where the encoding succeeds, but
// for an Any with contents, which it leaves to the encoding: one bad value
// (or none) in every kind of field, at several depths.
TEST(EncodeCheckTest, AgreesWithTheEncoding) {
  // The byte 0xff cannot occur anywhere in valid UTF-8.
  const std::string bad = "a\xff";
  const double nan = std::nan("");
  struct Case {
    std::string name;
    std::function<void(Rich&)> fill;
    // Whether EncodeMessage reports an error, which is tested on its own before the quick check is
    // compared with it.
    bool fails;
    // Left to the encoding even when it succeeds.
    bool undecided = false;
  };
  const Case cases[] = {
      {"nothing set", [](Rich&) {}, false},
      {"valid text everywhere",
       [](Rich& m) {
         // Two-byte and four-byte sequences, so validity is not confused with being ASCII.
         m.set_id("caf\xc3\xa9 \xf0\x9f\x9a\x80");
         m.add_tags("");
         (*m.mutable_labels())["\xe6\x97\xa5"] = "v";
         (*m.mutable_by_id())[1].set_name("n");
         // A byte order mark is valid UTF-8 and must pass.
         m.mutable_inner()->set_name("\xef\xbb\xbf");
         m.mutable_choice_inner()->set_name("x");
         // Not valid text, but bytes fields, like those in the two lines after the next choice,
         // are written in base64 and must not be judged as text.
         m.mutable_scalars()->set_f_bytes("\xff");
         m.mutable_well_known()->mutable_bytes_value()->set_value("\xff");
         m.add_blobs("\xc3");
       },
       false},
      {"string", [&](Rich& m) { m.set_id(bad); }, true},
      {"string in a message", [&](Rich& m) { m.mutable_inner()->set_name(bad); }, true},
      {"string two messages down", [&](Rich& m) { m.mutable_scalars()->set_f_string(bad); }, true},
      {"string in a message of a list",
       [&](Rich& m) {
         // A good element comes first, so a check that looked only at the first one would miss the
         // failure.
         m.add_items()->set_name("ok");
         m.add_items()->set_name(bad);
       },
       true},
      {"element of a list", [&](Rich& m) { m.add_tags("ok"), m.add_tags(bad); }, true},
      {"map key", [&](Rich& m) { (*m.mutable_labels())[bad] = "v"; }, true},
      {"map value", [&](Rich& m) { (*m.mutable_labels())["k"] = bad; }, true},
      {"map value of a message", [&](Rich& m) { (*m.mutable_by_id())[7].set_name(bad); }, true},
      {"map entry without its message", [](Rich& m) { (*m.mutable_by_id())[7]; }, false},
      {"bool-keyed map value", [&](Rich& m) { (*m.mutable_flags())[true] = bad; }, true},
      {"oneof string", [&](Rich& m) { m.set_choice_text(bad); }, true},
      {"oneof message", [&](Rich& m) { m.mutable_choice_inner()->set_name(bad); }, true},
      {"optional string", [&](Rich& m) { m.set_opt_name(bad); }, true},
      {"string wrapper", [&](Rich& m) { m.mutable_well_known()->mutable_string_value()->set_value(bad); }, true},
      {"timestamps in range",
       [](Rich& m) {
         m.mutable_well_known()->mutable_timestamp()->set_seconds(-62135596800);
         m.mutable_well_known()->add_timestamps()->set_seconds(253402300799);
         // Turns the element added just above into the last instant in range.
         m.mutable_well_known()->mutable_timestamps(0)->set_nanos(999999999);
       },
       false},
      {"timestamp too late",
       [](Rich& m) { m.mutable_well_known()->mutable_timestamp()->set_seconds(253402300800); }, true},
      {"timestamp nanos", [](Rich& m) { m.mutable_well_known()->mutable_timestamp()->set_nanos(-1); }, true},
      {"timestamp in a list",
       [](Rich& m) {
         m.mutable_well_known()->add_timestamps();
         // One nano more than the largest fraction; the default timestamp before it is fine.
         m.mutable_well_known()->add_timestamps()->set_nanos(1000000000);
       },
       true},
      {"duration of negative parts",
       [](Rich& m) {
         // The negative limit with nanos of the same sign, which is still in range.
         m.mutable_well_known()->mutable_duration()->set_seconds(-315576000000);
         m.mutable_well_known()->mutable_duration()->set_nanos(-999999999);
       },
       false},
      {"duration signs",
       [](Rich& m) {
         m.mutable_well_known()->mutable_duration()->set_seconds(-1);
         m.mutable_well_known()->mutable_duration()->set_nanos(1);
       },
       true},
      {"duration too long",
       [](Rich& m) { m.mutable_well_known()->mutable_duration()->set_seconds(-315576000001); }, true},
      {"struct of every kind",
       [](Rich& m) {
         auto& f = *m.mutable_well_known()->mutable_details()->mutable_fields();
         f["n"].set_null_value(pb::NULL_VALUE);
         f["d"].set_number_value(-1.5);
         f["s"].set_string_value("\xc3\xa9");
         f["l"].mutable_list_value()->add_values()->set_bool_value(true);
         // An empty struct is still a chosen kind, unlike a Value in which nothing is set.
         f["o"].mutable_struct_value();
       },
       false},
      {"struct key",
       [&](Rich& m) { (*m.mutable_well_known()->mutable_details()->mutable_fields())[bad].set_bool_value(true); },
       true},
      {"struct text deep down",
       [&](Rich& m) {
         auto& f = *m.mutable_well_known()->mutable_details()->mutable_fields();
         auto& inner = *f["o"].mutable_struct_value()->mutable_fields();
         // The bad text lies below a Struct, a Value, another Struct and a ListValue. These types
         // refer to one another, so the check must follow plans that lead back to themselves.
         inner["l"].mutable_list_value()->add_values()->set_string_value(bad);
       },
       true},
      {"struct value without a kind",
       [](Rich& m) { (*m.mutable_well_known()->mutable_details()->mutable_fields())["k"]; }, true},
      {"value without a kind", [](Rich& m) { m.mutable_well_known()->mutable_value(); }, true},
      {"value NaN", [&](Rich& m) { m.mutable_well_known()->mutable_value()->set_number_value(nan); }, true},
      {"value infinite",
       [](Rich& m) {
         m.mutable_well_known()->mutable_value()->set_number_value(std::numeric_limits<double>::infinity());
       },
       true},
      {"value text", [&](Rich& m) { m.mutable_well_known()->mutable_value()->set_string_value(bad); }, true},
      {"list element without a kind",
       [](Rich& m) {
         m.mutable_well_known()->mutable_list_value()->add_values()->set_number_value(1);
         // A Value without a kind, placed after a good one.
         m.mutable_well_known()->mutable_list_value()->add_values();
       },
       true},
      {"map of values, entry without its value", [](Rich& m) { (*m.mutable_well_known()->mutable_values())["k"]; },
       true},
      {"field mask", [](Rich& m) { m.mutable_well_known()->mutable_field_mask()->add_paths("spec.boot_disk"); }, false},
      {"field mask with an empty part",
       [](Rich& m) { m.mutable_well_known()->mutable_field_mask()->add_paths("a..b"); }, true},
      {"field mask that cannot round trip",
       [](Rich& m) { m.mutable_well_known()->mutable_field_mask()->add_paths("a_B"); }, true},
      {"field mask of text", [&](Rich& m) { m.mutable_well_known()->mutable_field_mask()->add_paths(bad); }, true},
      {"empty any", [](Rich& m) { m.mutable_well_known()->mutable_any(); }, false},
      {"any with a message",
       [](Rich& m) {
         Inner inner;
         inner.set_name("n");
         // This message encodes without an error, yet the quick check does not look into a packed
         // message and has to answer no.
         m.add_anys()->PackFrom(inner);
       },
       false, true},
      {"any with a bad value inside",
       [](Rich& m) { m.mutable_well_known()->mutable_any()->PackFrom(pb::Value()); }, true},
      {"any without its type", [](Rich& m) { m.add_anys()->set_value("x"); }, true},
  };
  // One checker for all cases, since its plans depend on the type and not on any message.
  EncodeCheck check(Rich::descriptor());
  for (const Case& c : cases) {
    Rich m;
    c.fill(m);
    // Tests the table itself against the encoder, so a wrong entry shows up here and not as a
    // fault of the quick check.
    EXPECT_EQ(Encoded(m).empty(), !c.fails) << c.name << ": " << Encoded(m);
    // An undecided case must not be cleared although it encodes.
    EXPECT_EQ(check.SurelyEncodes(m), !c.fails && !c.undecided) << c.name;
  }
  // Inner is reachable from Rich and has a plan of its own, but only the type given to the
  // constructor is accepted.
  EXPECT_FALSE(check.SurelyEncodes(Inner())) << "a message of another type";
}

// Random messages, a few fields set at random depths with text valid and
// not, well-known values inside and just outside their ranges: the quick
// check never clears one the encoding fails on, and clears every other one
// but those holding an Any with contents.
TEST(EncodeCheckTest, RandomMessagesAgreeWithTheEncoding) {
  // A fixed seed, so that a failing round can be repeated with the same standard library.
  std::mt19937 rng(20261218);
  // Gives an index from 0 to n - 1. n must be at least 1, because 0 - 1 wraps around in size_t.
  auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  // Valid text, then a stray byte, a cut sequence, a surrogate, an overlong
  // form and a code point above U+10FFFF; then field mask paths.
  const std::vector<std::string> texts = {
      "", "plain", "caf\xc3\xa9", "\xf0\x9f\x9a\x80", "a\xff", "\xc3", "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80",
      "spec.boot_disk", "a_B",
  };
  // Serves both Timestamp and Duration, and holds the limits of each with the first value beyond.
  // 315576000000 is a valid duration but too late for a timestamp.
  const std::vector<int64_t> seconds = {0, 1714557600, -62135596800, -62135596801, 253402300799, 253402300800,
                                        315576000000, 315576000001, -315576000000, -315576000001, -5};
  // Negative nanos are invalid in a timestamp; in a duration they are valid with zero or negative
  // seconds, so the pairs drawn also produce sign mismatches.
  const std::vector<int32_t> nanos = {0, 1, -1, 999999999, 1000000000, -999999999, -1000000000};
  const std::vector<double> numbers = {0, -2.5, std::nan(""), -std::numeric_limits<double>::infinity()};
  auto text = [&] { return texts[pick(texts.size())]; };
  // A std::function because the lambda calls itself, which it could not do under a plain auto
  // name.
  std::function<void(pb::Value&, int)> value = [&](pb::Value& v, int depth) {
    // Below depth 2 only the five kinds without children are drawn, so the nesting ends at depth
    // 3.
    switch (pick(depth > 2 ? 5 : 7)) {
      case 0: break;  // no kind
      case 1: v.set_null_value(pb::NULL_VALUE); break;
      case 2: v.set_number_value(numbers[pick(numbers.size())]); break;
      case 3: v.set_string_value(text()); break;
      case 4: v.set_bool_value(true); break;
      case 5: {
        auto& f = *v.mutable_struct_value()->mutable_fields();
        // Adds up to two entries. Two equal keys name the same Value, and the later call then
        // changes that one.
        for (size_t i = pick(3); i > 0; --i) value(f[text()], depth + 1);
        break;
      }
      default:
        // When 0 is drawn, mutable_list_value is not called at all, so a fresh Value is left
        // without a kind; the struct case above selects its kind even with no entries.
        for (size_t i = pick(3); i > 0; --i) value(*v.mutable_list_value()->add_values(), depth + 1);
    }
  };
  std::vector<std::function<void(Rich&)>> changes = {
      [&](Rich& m) { m.set_id(text()); },
      [&](Rich& m) { m.mutable_inner()->set_name(text()); },
      [&](Rich& m) { m.mutable_scalars()->set_f_string(text()); },
      [&](Rich& m) { m.mutable_scalars()->set_f_bytes(text()); },
      [&](Rich& m) { m.add_tags(text()); },
      [&](Rich& m) { m.add_items()->set_name(text()); },
      [&](Rich& m) { (*m.mutable_labels())[text()] = text(); },
      [&](Rich& m) { (*m.mutable_by_id())[static_cast<int>(pick(3))].set_name(text()); },
      [&](Rich& m) { (*m.mutable_by_id())[static_cast<int>(pick(3))]; },
      [&](Rich& m) { (*m.mutable_flags())[pick(2) == 0] = text(); },
      [&](Rich& m) { m.set_choice_text(text()); },
      [&](Rich& m) { m.mutable_choice_inner()->set_name(text()); },
      [&](Rich& m) { m.set_opt_name(text()); },
      [&](Rich& m) { m.add_blobs(text()); },
      [&](Rich& m) { m.mutable_well_known()->mutable_string_value()->set_value(text()); },
      [&](Rich& m) {
        // Half the time the single field, otherwise a new list element, so both kinds of step are
        // exercised.
        auto* t = pick(2) == 0 ? m.mutable_well_known()->mutable_timestamp() : m.mutable_well_known()->add_timestamps();
        t->set_seconds(seconds[pick(seconds.size())]);
        t->set_nanos(nanos[pick(nanos.size())]);
      },
      [&](Rich& m) {
        m.mutable_well_known()->mutable_duration()->set_seconds(seconds[pick(seconds.size())]);
        m.mutable_well_known()->mutable_duration()->set_nanos(nanos[pick(nanos.size())]);
      },
      [&](Rich& m) { value(*m.mutable_well_known()->mutable_value(), 0); },
      [&](Rich& m) { value((*m.mutable_well_known()->mutable_details()->mutable_fields())[text()], 0); },
      [&](Rich& m) { value(*m.mutable_well_known()->mutable_list_value()->add_values(), 0); },
      [&](Rich& m) { value((*m.mutable_well_known()->mutable_values())[text()], 0); },
      [&](Rich& m) { m.mutable_well_known()->mutable_field_mask()->add_paths(text()); },
      [&](Rich& m) {
        // Text packed in an Any stays valid: the packing would complain.
        pb::Timestamp t;
        t.set_seconds(seconds[pick(seconds.size())]);
        // The only change that adds an Any, which is why the loop below can look at anys alone to
        // know whether one is present.
        m.add_anys()->PackFrom(t);
      },
  };
  EncodeCheck check(Rich::descriptor());
  int cleared = 0, failed = 0;
  for (int round = 0; round < 5000; ++round) {
    Rich m;
    // One to four changes, possibly the same one more than once.
    for (size_t i = 1 + pick(4); i > 0; --i) changes[pick(changes.size())](m);
    const std::string encoded = Encoded(m);
    const bool quick = check.SurelyEncodes(m);
    if (quick) ++cleared;
    if (!encoded.empty()) ++failed;
    if (quick) {
      // ASSERT ends the test at the first disagreement, with the message printed.
      ASSERT_EQ(encoded, "") << m.ShortDebugString();
    } else if (m.anys_size() == 0) {
      ASSERT_NE(encoded, "") << "not cleared: " << m.ShortDebugString();
    }
  }
  // Both verdicts are common, so both sides were tried.
  EXPECT_GT(cleared, 1000);
  // Guards against a generator that drifts to one side, where the comparisons above would pass
  // without testing much.
  EXPECT_GT(failed, 1000);
}

// Required fields are checked as the encoding checks them; a type with
// extensions (which the check does not read) and any message holding one
// are left to the encoding.
TEST(EncodeCheckTest, RequiredFieldsAndExtensions) {
  // The schema is built at run time to get proto2 features: a required field, an extension range,
  // and a message type that contains itself.
  pb::FileDescriptorProto file;
  ASSERT_TRUE(pb::TextFormat::ParseFromString(R"pb(
    name: "legacy.proto" package: "legacy" syntax: "proto2"
    message_type {
      name: "Legacy"
      field { name: "name" number: 1 label: LABEL_REQUIRED type: TYPE_STRING }
      field { name: "next" number: 2 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".legacy.Legacy" }
      field { name: "open" number: 3 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".legacy.Open" }
    }
    message_type {
      name: "Open"
      field { name: "count" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
      extension_range { start: 100 end: 200 }
    }
    extension { name: "note" number: 100 label: LABEL_OPTIONAL type: TYPE_STRING extendee: ".legacy.Open" }
  )pb", &file));
  // Owns the descriptors used below, so it is declared before the factory and outlives it and its
  // messages.
  pb::DescriptorPool pool;
  const pb::FileDescriptor* built = pool.BuildFile(file);
  // BuildFile returns null when the schema has an error, and each lookup below depends on it.
  ASSERT_NE(built, nullptr);
  pb::DynamicMessageFactory factory(&pool);
  const pb::Descriptor* legacy = built->FindMessageTypeByName("Legacy");
  const pb::FieldDescriptor* name = legacy->FindFieldByName("name");
  const pb::FieldDescriptor* next = legacy->FindFieldByName("next");
  const pb::FieldDescriptor* open = legacy->FindFieldByName("open");
  // The extension is declared at file level, so it is found through the file and not through Open.
  const pb::FieldDescriptor* note = built->FindExtensionByName("note");
  struct Case {
    std::string name;
    std::function<void(pb::Message&)> fill;
    // The exact error text, or "" when the encoding succeeds.
    std::string encoded;
    // Kept apart from the encoding result, since the extendable message encodes but is not
    // cleared.
    bool cleared;
  };
  const Case cases[] = {
      {"required field set", [&](pb::Message& m) { m.GetReflection()->SetString(&m, name, "x"); }, "", true},
      {"required field missing", [](pb::Message&) {}, "required fields not set: name", false},
      {"required field missing below",
       [&](pb::Message& m) {
         m.GetReflection()->SetString(&m, name, "x");
         // Makes the nested message present but leaves its own required name unset, which the
         // error reports by its path.
         m.GetReflection()->MutableMessage(&m, next);
       },
       "required fields not set: next.name", false},
      {"bad text below",
       [&](pb::Message& m) {
         m.GetReflection()->SetString(&m, name, "x");
         pb::Message* below = m.GetReflection()->MutableMessage(&m, next);
         // The required field is set here, so the check for missing fields passes and the text is
         // what fails.
         below->GetReflection()->SetString(below, name, "\xff");
       },
       "field legacy.Legacy.name contains invalid UTF-8", false},
      {"extendable message",
       [&](pb::Message& m) {
         m.GetReflection()->SetString(&m, name, "x");
         // Left empty: the extension range in the type is enough to leave the message undecided.
         m.GetReflection()->MutableMessage(&m, open);
       },
       "", false},
      {"bad text in an extension",
       [&](pb::Message& m) {
         m.GetReflection()->SetString(&m, name, "x");
         pb::Message* o = m.GetReflection()->MutableMessage(&m, open);
         // An extension is set through reflection like any other field, and its error names the
         // extension, not the message that holds it.
         o->GetReflection()->SetString(o, note, "\xff");
       },
       "field legacy.note contains invalid UTF-8", false},
  };
  EncodeCheck check(legacy);
  for (const Case& c : cases) {
    // New hands the message to the caller; the unique_ptr frees it at the end of each round,
    // before the factory is destroyed.
    std::unique_ptr<pb::Message> m(factory.GetPrototype(legacy)->New());
    c.fill(*m);
    EXPECT_EQ(Encoded(*m), c.encoded) << c.name;
    // A message that fails to encode must not be cleared, and the recursive type must still be
    // cleared when its required name is set.
    EXPECT_EQ(check.SurelyEncodes(*m), c.cleared) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::marshal
