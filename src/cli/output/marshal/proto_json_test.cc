#include "cli/output/marshal/proto_json.h"

#include <google/protobuf/any.pb.h>
#include <google/protobuf/duration.pb.h>
#include <google/protobuf/empty.pb.h>
#include <google/protobuf/field_mask.pb.h>
#include <google/protobuf/struct.pb.h>
#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/message_differencer.h>
#include <google/protobuf/wrappers.pb.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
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
  if (!node.ok()) return "error: " + node.error().Message();
  return WriteJSON(*node, JSONStyle{.indent = 0});
}

template <class M>
std::function<std::string()> Of(std::function<void(M&)> fill, bool emitUnpopulated = false) {
  return [fill, emitUnpopulated] {
    M m;
    fill(m);
    return Compact(m, emitUnpopulated);
  };
}

struct Case {
  std::string name;
  std::function<std::string()> run;
  std::string want;
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(c.run(), c.want) << c.name;
}

TEST(ProtoJSONTest, Scalars) {
  const double inf = std::numeric_limits<double>::infinity();
  RunCases({
      {"nothing set", Of<Scalars>([](Scalars&) {}), "{}"},
      {"64-bit integers are strings, 32-bit are numbers", Of<Scalars>([](Scalars& m) {
         m.set_f_int32(-2147483647 - 1);
         m.set_f_int64(std::numeric_limits<int64_t>::min());
         m.set_f_uint32(4294967295u);
         m.set_f_uint64(std::numeric_limits<uint64_t>::max());
         m.set_f_sint64(-1);
         m.set_f_fixed64(1);
         m.set_f_sfixed64(-2);
       }),
       R"({"f_int32":-2147483648,"f_int64":"-9223372036854775808","f_uint32":4294967295,)"
       R"("f_uint64":"18446744073709551615","f_sint64":"-1","f_fixed64":"1","f_sfixed64":"-2"})"},
      {"floats shortest, from their own width", Of<Scalars>([](Scalars& m) {
         m.set_f_double(0.1);
         m.set_f_float(0.1f);
       }),
       R"({"f_double":0.1,"f_float":0.1})"},
      {"non-finite floats are strings", Of<Scalars>([inf](Scalars& m) {
         m.set_f_double(-inf);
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
         m.add_colors(static_cast<Color>(42));
       }),
       R"({"color":"DARK_BLUE","colors":["RED",42]})"},
  });
}

TEST(ProtoJSONTest, MapsAndOrder) {
  RunCases({
      {"declaration order, not field numbers", Of<Rich>([](Rich& m) {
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
         m.add_tags("\xc3");
       }),
       "error: field tarvix.marshaltest.Rich.tags contains invalid UTF-8"},
  });
}

TEST(ProtoJSONTest, Unpopulated) {
  RunCases({
      {"without: oneof member and optional fields when set, also to zero", Of<Rich>([](Rich& m) {
         m.mutable_choice_inner();
         m.set_opt_count(0);
       }),
       R"({"choice_inner":{},"opt_count":0})"},
      {"with: zero scalars, [] and {}, null messages; unset oneof and optional left out",
       Of<Inner>([](Inner&) {}, true), R"({"name":"","size":"0","color":"COLOR_UNSPECIFIED"})"},
      {"with: a set oneof member and a set optional appear in place",
       Of<Rich>(
           [](Rich& m) {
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
             m.mutable_any()->PackFrom(inner);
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

TEST(ProtoJSONTest, WellKnownTypes) {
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
         m.mutable_bool_value()->set_value(false);
         m.mutable_int32_value()->set_value(-1);
         m.mutable_int64_value()->set_value(5);
         m.mutable_uint32_value()->set_value(7);
         m.mutable_uint64_value()->set_value(8);
         m.mutable_float_value()->set_value(1.5f);
         m.mutable_double_value()->set_value(std::numeric_limits<double>::infinity());
         m.mutable_string_value()->set_value("");
         m.mutable_bytes_value()->set_value("hi");
       }),
       R"({"bool_value":false,"int32_value":-1,"int64_value":"5","uint32_value":7,)"
       R"("uint64_value":"8","float_value":1.5,"double_value":"Infinity","string_value":"",)"
       R"("bytes_value":"aGk="})"},
      {"struct sorted, values of every kind", Of<pb::Struct>([](pb::Struct& m) {
         auto& f = *m.mutable_fields();
         f["z"].set_null_value(pb::NULL_VALUE);
         f["b"].set_bool_value(true);
         f["n"].set_number_value(2.5);
         f["i"].set_number_value(3);
         f["s"].set_string_value("x");
         f["l"].mutable_list_value()->add_values()->set_string_value("y");
         (*f["o"].mutable_struct_value()->mutable_fields())["k"].set_number_value(1e21);
       }),
       R"({"b":true,"i":3,"l":["y"],"n":2.5,"o":{"k":1e+21},"s":"x","z":null})"},
      {"empty struct and list", Of<WellKnown>([](WellKnown& m) {
         m.mutable_details();
         m.mutable_list_value();
       }),
       R"({"details":{},"list_value":[]})"},
      {"value without a kind", Of<pb::Value>([](pb::Value&) {}),
       "error: google.protobuf.Value: none of the oneof fields is set"},
      {"value with NaN", Of<pb::Value>([](pb::Value& m) { m.set_number_value(std::nan("")); }),
       "error: google.protobuf.Value.number_value: invalid NaN value"},
      {"field mask in lower camel case", Of<pb::FieldMask>([](pb::FieldMask& m) {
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
    return Of<pb::Any>([&inner](pb::Any& m) { m.PackFrom(inner); });
  };
  Inner inner;
  inner.set_name("n");
  inner.set_color(marshaltest::RED);
  pb::Duration duration;
  duration.set_seconds(2);
  pb::Empty empty;
  pb::Any nested;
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
         m.set_value("\xff");
       }),
       "error: google.protobuf.Any: unable to unmarshal "
       "\"type.googleapis.com/tarvix.marshaltest.Inner\""},
  });
}

// What the writer produces, the stock strict reader takes back unchanged.
TEST(ProtoJSONTest, ReadsBackAsTheSameMessage) {
  Rich m;
  m.set_id("r\n\"1\"");
  m.mutable_scalars()->set_f_float(3.4028235e38f);
  m.mutable_scalars()->set_f_double(5e-324);
  m.mutable_scalars()->set_f_uint64(std::numeric_limits<uint64_t>::max());
  m.mutable_scalars()->set_f_bytes("\x01\x02\x03");
  m.add_numbers(-1);
  (*m.mutable_flags())[true] = "t";
  (*m.mutable_by_id())[-4].set_size(9);
  m.set_choice_text("");
  m.set_opt_count(0);
  WellKnown& wk = *m.mutable_well_known();
  wk.mutable_timestamp()->set_nanos(1000);
  wk.mutable_duration()->set_nanos(-1);
  wk.mutable_field_mask()->add_paths("a.b_c");
  (*wk.mutable_values())["v"].mutable_list_value()->add_values()->set_bool_value(true);
  wk.mutable_uint64_value()->set_value(1);
  pb::Duration d;
  d.set_seconds(1);
  m.add_anys()->PackFrom(d);
  m.add_anys()->PackFrom(Inner());

  auto node = MessageToNode(m);
  ASSERT_TRUE(node.ok()) << node.error().Message();
  Rich back;
  const auto status = pb::util::JsonStringToMessage(WriteJSON(*node), &back);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_TRUE(pb::util::MessageDifferencer::Equals(m, back)) << m.ShortDebugString() << "\n"
                                                             << back.ShortDebugString();
}

}  // namespace
}  // namespace tarvix::marshal
