/*
 * Checks the message marshallers end to end, mainly by comparing their output with stored files.
 * RichMessage builds one message covering many field kinds, and the golden test runs it through
 * JSON, YAML and text, the first two with and without unpopulated fields. Smaller tests pin down
 * the empty message, the error for an invalid timestamp, and the plain JSON value handed to
 * templates. Setting TARVIX_UPDATE_GOLDEN to 1 turns the golden comparison into a rewrite of the
 * files, so their diff has to be read before it is kept.
 */
#include "cli/output/marshal/marshal.h"

#include <google/protobuf/duration.pb.h>
#include <google/protobuf/empty.pb.h>
#include <google/protobuf/struct.pb.h>
#include <google/protobuf/timestamp.pb.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "marshaltest/marshal_test.pb.h"

namespace tarvix::marshal {
namespace {

namespace pb = google::protobuf;
using marshaltest::Inner;
using marshaltest::Rich;

// Compares with testdata/<name> byte for byte; TARVIX_UPDATE_GOLDEN=1 writes
// the file instead.
void ExpectMatchesGolden(const std::string& name, const std::string& got) {
  // TARVIX_SOURCE_DIR has to be defined at build time as a string; the path leads into the source
  // tree, so an update changes the checked-in files directly.
  const std::string path =
      std::string(TARVIX_SOURCE_DIR) + "/src/cli/output/marshal/testdata/" + name;
  // The null test comes first because getenv returns null for an unset variable. Values other than
  // exactly "1", such as "true", still compare.
  if (const char* update = std::getenv("TARVIX_UPDATE_GOLDEN");
      update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << got;
    // Nothing is compared in update mode, so the test passes whatever the marshaller produced.
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // A fatal assertion returns only from this helper, so the loop in Goldens still goes on to the
  // next file.
  ASSERT_TRUE(in.good()) << "missing " << path;
  std::ostringstream want;
  want << in.rdbuf();
  EXPECT_EQ(got, want.str()) << name << " differs";
}

// Every field kind, every well-known type (bytes_value left unset, to show
// null under emitUnpopulated), and strings that YAML must quote.
Rich RichMessage() {
  Rich m;
  m.set_id("computeinstance-e00a");
  auto* s = m.mutable_scalars();
  // The magnitude is below 1e-6, where JSONFloat changes to exponent notation.
  s->set_f_double(-2.5e-7);
  s->set_f_float(0.1f);
  s->set_f_int32(-42);
  s->set_f_int64(std::numeric_limits<int64_t>::min());
  s->set_f_uint32(4294967295u);
  s->set_f_uint64(std::numeric_limits<uint64_t>::max());
  s->set_f_sint32(-7);
  // This is 2^53 + 1, which a double cannot hold, so a detour through floating point would change
  // the last digit.
  s->set_f_sint64(9007199254740993);
  s->set_f_fixed32(7);
  s->set_f_fixed64(8);
  s->set_f_sfixed32(-9);
  s->set_f_sfixed64(-10);
  s->set_f_bool(true);
  s->set_f_string("multi-line\nsecond line\n");
  // The explicit length is needed because the first byte is zero: built from the pointer alone,
  // the string would be empty.
  s->set_f_bytes(std::string("\x00\x01\xfe\xff", 4));
  m.set_color(marshaltest::DARK_BLUE);
  m.mutable_inner()->set_name("inner");
  m.add_numbers(3);
  m.add_numbers(-1);
  // Most of these would read back from YAML as something other than the same string if left bare;
  // "plain" is the contrast that needs no quotes.
  for (const char* tag : {"true", "1", "1.0", "null", "~", "", " leading space", "a: b", "#x",
                          "plain", "it's \"quoted\"", "tab\there"}) {
    m.add_tags(tag);
  }
  Inner* item = m.add_items();
  item->set_name("first");
  item->set_size(1);
  // An element with nothing set still counts, so the list must show two items.
  m.add_items();
  m.add_colors(marshaltest::GREEN);
  // A zero enum value inside a repeated field is an element like the others and must not be
  // dropped as a default.
  m.add_colors(marshaltest::COLOR_UNSPECIFIED);
  (*m.mutable_labels())["team"] = "core";
  (*m.mutable_labels())["app.example.com/tier"] = "web";
  (*m.mutable_labels())["10"] = "yes";
  (*m.mutable_by_id())[10].set_name("ten");
  (*m.mutable_by_id())[-2].set_color(marshaltest::RED);
  (*m.mutable_flags())[true] = "on";
  (*m.mutable_flags())[false] = "off";
  (*m.mutable_counters())[100] = -1;
  (*m.mutable_counters())[-100] = 1;
  (*m.mutable_color_by_code())[2] = marshaltest::GREEN;
  m.mutable_choice_inner()->set_size(5);
  m.set_opt_count(0);
  auto* wk = m.mutable_well_known();
  wk->mutable_timestamp()->set_seconds(1714557600);
  wk->mutable_timestamp()->set_nanos(120000000);
  wk->mutable_duration()->set_seconds(5400);
  wk->mutable_duration()->set_nanos(500000000);
  auto& fields = *wk->mutable_details()->mutable_fields();
  fields["zone"].set_string_value("eu-north1-a");
  fields["count"].set_number_value(3);
  fields["enabled"].set_bool_value(false);
  fields["nothing"].set_null_value(pb::NULL_VALUE);
  fields["list"].mutable_list_value()->add_values()->set_number_value(1.5);
  fields["list"].mutable_list_value()->add_values()->set_string_value("2");
  (*fields["nested"].mutable_struct_value()->mutable_fields())["k"].set_string_value("v");
  fields["empty"].mutable_struct_value();
  wk->mutable_value()->set_string_value("on");
  wk->mutable_list_value()->add_values()->set_bool_value(true);
  wk->mutable_field_mask()->add_paths("spec.boot_disk.attach_mode");
  wk->mutable_field_mask()->add_paths("metadata.labels");
  Inner packed;
  packed.set_name("packed");
  packed.set_color(marshaltest::RED);
  wk->mutable_any()->PackFrom(packed);
  wk->mutable_empty();
  wk->mutable_bool_value()->set_value(false);
  wk->mutable_int32_value()->set_value(-3);
  wk->mutable_int64_value()->set_value(3000000000);
  wk->mutable_uint32_value()->set_value(3);
  wk->mutable_uint64_value()->set_value(4);
  wk->mutable_float_value()->set_value(1.25f);
  // JSON has no number for infinity, yet the golden test expects marshalling to succeed, so this
  // covers the special spelling.
  wk->mutable_double_value()->set_value(std::numeric_limits<double>::infinity());
  wk->mutable_string_value()->set_value("");
  // The epoch itself: a present timestamp whose fields are all zero.
  wk->add_timestamps()->set_seconds(0);
  (*wk->mutable_values())["n"].set_number_value(1e21);
  pb::Duration d;
  d.set_seconds(-1);
  // A well-known type and an empty message inside Any, next to the ordinary message packed above.
  m.add_anys()->PackFrom(d);
  m.add_anys()->PackFrom(pb::Empty());
  m.add_blobs("");
  m.add_blobs("ab");
  return m;
}

// Protobuf maps have no fixed iteration order, so byte-exact goldens hold only while the
// marshaller puts map keys in a fixed order.
TEST(MarshalTest, Goldens) {
  const Rich m = RichMessage();
  struct Case {
    std::string golden;
    // The call is deferred, so a case is marshalled only when the loop reaches it.
    std::function<Result<std::string>()> run;
  };
  const Case cases[] = {
      {"rich.json", [&] { return marshalJSON(m, false); }},
      {"rich.yaml", [&] { return marshalYAML(m, false); }},
      {"rich_unpopulated.json", [&] { return marshalJSON(m, true); }},
      {"rich_unpopulated.yaml", [&] { return marshalYAML(m, true); }},
      {"rich.txt", [&] { return marshalText(m); }},
  };
  for (const Case& c : cases) {
    auto got = c.run();
    ASSERT_TRUE(got.ok()) << c.golden << ": " << got.error().Message();
    ExpectMatchesGolden(c.golden, *got);
  }
}

// With nothing set, JSON and YAML still print an empty object while text prints nothing. The last
// case shows what true adds: scalars appear with their zero values, the 64-bit size as the string
// "0", and the unset message field stays out.
TEST(MarshalTest, NothingSet) {
  struct Case {
    std::string name;
    Result<std::string> got;
    std::string want;
  };
  const Rich empty;
  const Case cases[] = {
      {"json", marshalJSON(empty, false), "{}"},
      {"yaml", marshalYAML(empty, false), "{}\n"},
      {"text", marshalText(empty), ""},
      {"json of a message with one unset message field, unpopulated", marshalJSON(Inner(), true),
       "{\n  \"name\": \"\",\n  \"size\": \"0\",\n  \"color\": \"COLOR_UNSPECIFIED\"\n}"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.got.ok()) << c.name;
    EXPECT_EQ(*c.got, c.want) << c.name;
  }
}

TEST(MarshalTest, Errors) {
  Rich m;
  // Nanos must lie between 0 and 999,999,999, so -1 makes the message impossible to print as a
  // timestamp.
  m.mutable_well_known()->mutable_timestamp()->set_nanos(-1);
  struct Case {
    std::string name;
    Result<std::string> got;
  };
  const Case cases[] = {
      {"json", marshalJSON(m, false)},
      {"yaml", marshalYAML(m, true)},
  };
  // Both formats must report the same text, which names the message type and the offending value.
  for (const Case& c : cases) {
    ASSERT_FALSE(c.got.ok()) << c.name;
    EXPECT_EQ(c.got.error().Message(), "google.protobuf.Timestamp: nanos out of range -1")
        << c.name;
  }
}

// The fields come out as f_double, f_int32, f_int64, although f_int32 was set first. The 32-bit
// integer stays a number, while the 64-bit one becomes the string "7".
TEST(MarshalTest, PlainValueForTemplates) {
  Rich m;
  m.set_id("x");
  m.mutable_scalars()->set_f_int32(5);
  m.mutable_scalars()->set_f_double(0.5);
  m.mutable_scalars()->set_f_int64(7);
  auto value = MessageToPlainValue(m, false);
  ASSERT_TRUE(value.ok()) << value.error().Message();
  EXPECT_EQ(value->dump(), R"({"id":"x","scalars":{"f_double":0.5,"f_int32":5,"f_int64":"7"}})");
  EXPECT_TRUE((*value)["scalars"]["f_int32"].is_number_integer());
}

}  // namespace
}  // namespace tarvix::marshal
