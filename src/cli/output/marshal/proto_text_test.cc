/*
 * Pins down the text of MessageToText in two ways: a table compares exact strings for small
 * messages, and a second test has protobuf's own text parser read the output and compares the
 * parsed message with its source. The table rows hold closures rather than messages, so rows about
 * different message types fit in one array. A row's message is built, filled and formatted only
 * when the loop runs it, and a formatting failure becomes ordinary text that the same string
 * comparison checks.
 */
#include "cli/output/marshal/proto_text.h"

#include <google/protobuf/any.pb.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "marshaltest/marshal_test.pb.h"

namespace tarvix::marshal::proto_text_test {
namespace {

namespace pb = google::protobuf;
using marshaltest::Inner;
using marshaltest::Rich;
using marshaltest::Scalars;

// M cannot be deduced from a lambda argument, so callers name it, as in Of<Rich>(...). The result
// no longer mentions M, which is what lets Rich and Scalars rows share the Case type.
template <class M>
std::function<std::string()> Of(std::function<void(M&)> fill) {
  // Captures fill by copy: the closure runs after Of has returned, when the parameter no longer
  // exists.
  return [fill] {
    M m;
    fill(m);
    auto text = MessageToText(m);
    return text.ok() ? *text : "error: " + text.error().Message();
  };
}

TEST(ProtoTextTest, CompactForm) {
  struct Case {
    std::string name;
    std::function<std::string()> run;
    std::string want;
  };
  const Case cases[] = {
      {"nothing set", Of<Rich>([](Rich&) {}), ""},
      {"pairs in declaration order, 64-bit integers bare", Of<Rich>([](Rich& m) {
         // Set before id on purpose for the check: the expected text still starts with id, so
         // output that followed the order of the calls would fail.
         m.mutable_scalars()->set_f_int64(-5);
         m.set_id("a");
         m.set_color(marshaltest::GREEN);
       }),
       R"(id:"a" scalars:{f_int64:-5} color:GREEN)"},
      {"empty message set", Of<Rich>([](Rich& m) { m.mutable_inner(); }), "inner:{}"},
      {"repeated fields repeat the name", Of<Rich>([](Rich& m) {
         m.add_numbers(1);
         m.add_numbers(2);
         m.add_items()->set_name("x");
       }),
       R"(numbers:1 numbers:2 items:{name:"x"})"},
      {"map entries by key", Of<Rich>([](Rich& m) {
         (*m.mutable_counters())[10] = 1;
         (*m.mutable_counters())[-1] = 0;
       }),
       "counters:{key:-1 value:0} counters:{key:10 value:1}"},
      {"floats in general notation", Of<Scalars>([](Scalars& m) {
         m.set_f_double(1e6);
         m.set_f_float(std::numeric_limits<float>::infinity());
       }),
       "f_double:1e+06 f_float:inf"},
      {"string escapes",
       Of<Scalars>([](Scalars& m) { m.set_f_string("q\"\\\n\t\x01\x7f\xc2\x85\xc3\xa9"); }),
       R"(f_string:"q\"\\\n\t\x01\x7f\u0085)"
       "\xc3\xa9\""},
      {"bytes that are not UTF-8",
       Of<Scalars>([](Scalars& m) { m.set_f_bytes(std::string("\x00\xff", 2)); }),
       R"(f_bytes:"\x00\xff")"},
      {"invalid UTF-8 in a string", Of<Scalars>([](Scalars& m) { m.set_f_string("\xff"); }),
       "error: field tarvix.marshaltest.Scalars.f_string contains invalid UTF-8"},
      {"known Any expanded", Of<Rich>([](Rich& m) {
         Inner inner;
         inner.set_size(3);
         m.add_anys()->PackFrom(inner);
       }),
       "anys:{[type.googleapis.com/tarvix.marshaltest.Inner]:{size:3}}"},
      {"unknown Any as its fields", Of<Rich>([](Rich& m) {
         // The type URL names no message compiled in, so the payload stays an opaque bytes value
         // and is not parsed.
         auto* any = m.add_anys();
         any->set_type_url("example.com/x.Y");
         any->set_value("v");
       }),
       R"(anys:{type_url:"example.com/x.Y" value:"v"})"},
      {"well-known types as messages",
       Of<Rich>([](Rich& m) { m.mutable_well_known()->mutable_timestamp()->set_seconds(60); }),
       "well_known:{timestamp:{seconds:60}}"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.run(), c.want) << c.name;
}

// The stock text parser reads the compact form back.
TEST(ProtoTextTest, ReadsBack) {
  Rich m;
  m.set_id("a'b\"c\n");
  // The explicit length keeps the leading NUL; built from the bare literal, the string would be
  // empty.
  m.mutable_scalars()->set_f_bytes(std::string("\x00\x80\xff", 3));
  m.mutable_scalars()->set_f_double(-2.5e-10);
  m.add_tags("\xe6\x9d\xb1\xc2\x85");
  (*m.mutable_labels())["k"] = "v";
  m.mutable_well_known()->mutable_any()->PackFrom(Inner());
  m.set_opt_count(0);
  auto text = MessageToText(m);
  // Stops the test here on failure, since the lines below dereference text.
  ASSERT_TRUE(text.ok()) << text.error().Message();
  Rich back;
  ASSERT_TRUE(pb::TextFormat::ParseFromString(*text, &back)) << *text;
  EXPECT_TRUE(pb::util::MessageDifferencer::Equals(m, back)) << *text;
}

}  // namespace
}  // namespace tarvix::marshal::proto_text_test
