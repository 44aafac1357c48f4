/*
 * Converts map keys to field-key text and back, using the map fields of the Resource test message.
 * One table parses a text-format message, takes the first entry of a map and compares the text of
 * its key. The other parses text for the key type of a named field and compares either the
 * resulting variant or the exact error message. Both find fields by name, so a row must use a map
 * field that Resource declares.
 */
#include "sdk/proto/fieldmask/protobuf/map_key.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include "sdk/proto/fieldmask/protobuf/proto_testing.h"

namespace tarvix::fieldmask {
namespace {

using testing::P;
using testdata::Resource;

// Reflection shows a map as a repeated field of entry messages, which is the form MapKeyToFieldKey
// takes. The field must hold at least one entry, and r must outlive the returned reference.
const google::protobuf::Message& FirstEntry(const Resource& r, const std::string& field) {
  const auto* f = Resource::descriptor()->FindFieldByName(field);
  return r.GetReflection()->GetRepeatedMessage(r, f, 0);
}

// Reads the key's descriptor from the map's entry type, so no message instance is needed.
const google::protobuf::FieldDescriptor* KeyOf(const std::string& field) {
  return Resource::descriptor()->FindFieldByName(field)->message_type()->map_key();
}

TEST(MapKeyTest, ToFieldKey) {
  struct Case {
    std::string resource;
    std::string field;
    std::string want;
  };
  const Case cases[] = {
      {R"(by_int32 { key: -5 value: "v" })", "by_int32", "-5"},
      {R"(by_uint64 { key: 18446744073709551615 value: "v" })", "by_uint64", "18446744073709551615"},
      {R"(by_id { key: -9223372036854775808 value {} })", "by_id", "-9223372036854775808"},
      {R"(flags { key: false value: "v" })", "flags", "false"},
      {R"(flags { key: true value: "v" })", "flags", "true"},
      {R"(labels { key: "" value: "v" })", "labels", ""},
      {R"(labels { key: "a.b c" value: "v" })", "labels", "a.b c"},
  };
  for (const auto& c : cases) {
    Resource r = P(c.resource);
    EXPECT_EQ(MapKeyToFieldKey(FirstEntry(r, c.field)), c.want) << c.resource;
  }
}

TEST(MapKeyTest, FromFieldKey) {
  struct Case {
    std::string field;
    std::string text;
    // Compared together with its alternative: int64 42 and uint64 42 are unequal, so the rows
    // spell out the integer type.
    MapKeyValue want;
    // Empty when the conversion should succeed; otherwise want is ignored.
    std::string err;
  };
  // The by_int32 rows show that the range follows the field and not the variant: 2147483648 would
  // fit the int64 alternative but is refused for an int32 key.
  const Case cases[] = {
      {"by_id", "-42", int64_t{-42}, ""},
      {"by_id", "+42", int64_t{42}, ""},
      {"by_id", "abc", {}, R"(failed to convert to int64 map key: parsing "abc": invalid syntax)"},
      {"by_id", "9223372036854775808", {}, R"(failed to convert to int64 map key: parsing "9223372036854775808": value out of range)"},
      {"by_id", "+-1", {}, R"(failed to convert to int64 map key: parsing "+-1": invalid syntax)"},
      {"by_id", "", {}, R"(failed to convert to int64 map key: parsing "": invalid syntax)"},
      {"by_uint64", "18446744073709551615", uint64_t{18446744073709551615u}, ""},
      {"by_uint64", "-1", {}, R"(failed to convert to uint64 map key: parsing "-1": invalid syntax)"},
      {"by_int32", "-2147483648", int64_t{-2147483648}, ""},
      {"by_int32", "2147483648", {}, R"(failed to convert to int32 map key: parsing "2147483648": value out of range)"},
      {"flags", "T", true, ""},
      {"flags", "True", true, ""},
      {"flags", "1", true, ""},
      {"flags", "0", false, ""},
      {"flags", "FALSE", false, ""},
      {"flags", "yes", {}, R"(failed to convert to bool map key: parsing "yes": invalid syntax)"},
      {"labels", "any \"text\"", std::string("any \"text\""), ""},
  };
  for (const auto& c : cases) {
    auto got = MapKeyFromFieldKey(c.text, KeyOf(c.field));
    if (!c.err.empty()) {
      ASSERT_FALSE(got.ok()) << c.field << " " << c.text;
      EXPECT_EQ(got.error().Message(), c.err) << c.field << " " << c.text;
      continue;
    }
    // Fatal, because the next check dereferences got.
    ASSERT_TRUE(got.ok()) << c.field << " " << c.text << ": " << got.error().Message();
    EXPECT_TRUE(*got == c.want) << c.field << " " << c.text;
  }
}

}  // namespace
}  // namespace tarvix::fieldmask
