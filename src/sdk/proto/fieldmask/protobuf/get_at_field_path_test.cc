/*
 * Checks path lookup by value, descriptor and error text together, since some failures must still
 * return what was found. A table runs many paths over one message. The second test covers what
 * text cannot show: that the result points at the message read, that the fixed errors are
 * recognised through their wrapping, and where the depth limit lies.
 */
#include "sdk/proto/fieldmask/protobuf/get_at_field_path.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include "sdk/proto/fieldmask/protobuf/proto_testing.h"

namespace tarvix::fieldmask {
namespace {

using testing::P;
using testdata::Resource;

// What is left out matters as much as what is set: source, count, description, large and status
// are absent for the cases on unset fields. Both keys of flags are present with different values,
// so matching the wrong one would show.
const char* kResource = R"(
  name: "n" small: "s" spec { leaf { a: "deep" } }
  items { a: "i0" } items { a: "i1" } tags: "t0"
  children { key: "k" value { a: "c" } } labels { key: "l" value: "v" }
  by_id { key: -7 value { b: "neg" } } flags { key: true value: "yes" } flags { key: false value: "no" }
  color: RED numbers: 5)";

// A readable form of a found value for comparisons.
std::string Show(const Value& v) {
  // std::visit compiles only if the visitor accepts each alternative, so a new kind of value needs
  // an overload here. The prefix puts the type into the comparison: an int32 of 5 does not equal
  // an int64 of 5.
  struct Visitor {
    std::string operator()(std::monostate) const { return "<invalid>"; }
    std::string operator()(bool b) const { return b ? "bool:true" : "bool:false"; }
    std::string operator()(const std::string& s) const { return "string:" + s; }
    std::string operator()(EnumNumber e) const { return "enum:" + std::to_string(e.number); }
    std::string operator()(const google::protobuf::Message* m) const { return "message:" + m->ShortDebugString(); }
    std::string operator()(ListRef l) const { return "list:" + l.field->name(); }
    std::string operator()(MapRef m) const { return "map:" + m.field->name(); }
    std::string operator()(float f) const { return "float:" + std::to_string(f); }
    std::string operator()(double d) const { return "double:" + std::to_string(d); }
    std::string operator()(int32_t i) const { return "int32:" + std::to_string(i); }
    std::string operator()(int64_t i) const { return "int64:" + std::to_string(i); }
    std::string operator()(uint32_t i) const { return "uint32:" + std::to_string(i); }
    std::string operator()(uint64_t i) const { return "uint64:" + std::to_string(i); }
  };
  return std::visit(Visitor{}, v);
}

TEST(GetAtFieldPathTest, Table) {
  const std::string basic = "found basic type in the middle of the path, can't descend deeper";
  struct Case {
    mask::FieldPath path;
    std::string value;
    std::string field;  // full name of the descriptor, "" for none
    std::string err;
  };
  // The pairs show where the rules part. An unset count is invalid but has a descriptor, while
  // source, a oneof with no member set, has neither, even with a further key. Index -1 is a valid
  // number out of bounds, whereas x is no number and is quoted after a dot instead of in brackets.
  // A missing key fails as not found under children but as a basic type under labels when another
  // key follows. Errors through kind name kind, though the descriptor is that of small.
  const Case cases[] = {
      {{"name"}, "string:n", "name", ""},
      {{"kind"}, "string:s", "small", ""},
      {{"source"}, "<invalid>", "", ""},
      {{"source", "more"}, "<invalid>", "", ""},
      {{"count"}, "<invalid>", "count", ""},
      {{"description"}, "string:", "description", ""},
      {{"large"}, "message:", "large", ""},
      {{"status", "a"}, "string:", "a", ""},
      {{"spec", "leaf", "a"}, "string:deep", "a", ""},
      {{"items"}, "list:items", "items", ""},
      {{"items", "1"}, "message:a: \"i1\"", "items", ""},
      {{"items", "+1", "a"}, "string:i1", "a", ""},
      {{"items", "-1"}, "<invalid>", "", "items[-1]: out of list bounds"},
      {{"items", "2"}, "<invalid>", "", "items[2]: out of list bounds"},
      {{"items", "x"}, "<invalid>", "", "items.x: failed to convert to list index"},
      {{"items", "0", "nope"}, "<invalid>", "", "items[0]: nope: field name not found"},
      {{"tags", "0", "x"}, "string:t0", "tags", "tags[0]: " + basic},
      {{"numbers", "0"}, "int32:5", "numbers", ""},
      {{"children"}, "map:children", "children", ""},
      {{"children", "k", "a"}, "string:c", "a", ""},
      {{"children", "missing"}, "<invalid>", "value", "children[missing]: field name not found"},
      {{"children", "missing", "a"}, "<invalid>", "value", "children[missing]: field name not found"},
      {{"labels", "l"}, "string:v", "value", ""},
      {{"labels", "l", "x"}, "string:v", "value", "labels[l]: " + basic},
      {{"labels", "gone", "x"}, "<invalid>", "value", "labels[gone]: " + basic},
      {{"by_id", "-7", "b"}, "string:neg", "b", ""},
      {{"by_id", "abc"}, "<invalid>", "",
       "by_id.abc: failed to convert to map key: failed to convert to int64 map key: parsing \"abc\": invalid syntax"},
      {{"flags", "T"}, "string:yes", "value", ""},
      {{"flags", "0"}, "string:no", "value", ""},
      {{"color"}, "enum:1", "color", ""},
      {{"name", "x"}, "string:n", "name", "name: " + basic},
      {{"kind", "x"}, "string:s", "small", "kind: " + basic},
      {{"nope"}, "<invalid>", "", "nope: field name not found"},
  };
  // One message serves all the cases, as lookups do not change it.
  Resource r = P(kResource);
  for (const auto& c : cases) {
    FieldPathValue got = GetAtFieldPath(r, c.path);
    std::string name = c.path.String();
    EXPECT_EQ(Show(got.value), c.value) << name;
    // Compares the field's short name. For a map entry that is "value", the value field of the
    // entry type, and not the name of the map.
    EXPECT_EQ(got.field ? got.field->name() : "", c.field) << name;
    EXPECT_EQ(got.error.Message(), c.err) << name;
  }
}

TEST(GetAtFieldPathTest, EmptyPathAndErrorsToTestFor) {
  Resource r = P(kResource);
  FieldPathValue self = GetAtFieldPath(r, {});
  ASSERT_TRUE(std::holds_alternative<const google::protobuf::Message*>(self.value));
  // Compares addresses: an empty path must give the message passed in, not a copy.
  EXPECT_EQ(std::get<const google::protobuf::Message*>(self.value), &r);
  EXPECT_EQ(self.field, nullptr);

  // The large member of a oneof reached through the oneof's name descends.
  Resource withLarge = P("large { size: 3 }");
  // Goes from kind to its set member large and on to size, using one key for the oneof and its
  // member together.
  FieldPathValue size = GetAtFieldPath(withLarge, {"kind", "size"});
  EXPECT_EQ(Show(size.value), "int64:3");
  EXPECT_TRUE(size.error.IsNil());

  // Each of these errors has been wrapped with its place in the message, and errors::Is must still
  // find the fixed one inside.
  EXPECT_TRUE(errors::Is(GetAtFieldPath(r, {"items", "9"}).error, ErrOutOfListBounds()));
  EXPECT_TRUE(errors::Is(GetAtFieldPath(r, {"spec", "nope"}).error, ErrFieldNameNotFound()));
  EXPECT_TRUE(errors::Is(GetAtFieldPath(r, {"name", "x"}).error, ErrBasicTypeInTheMiddle()));

  // The path has 1000 times child and then name. The message at depth 1000 is refused before name
  // is looked up, and each step above it adds one "child: ".
  Resource deep = testing::Nested(1000);
  std::vector<mask::FieldKey> keys(1000, "child");
  keys.push_back("name");
  FieldPathValue tooDeep = GetAtFieldPath(deep, mask::FieldPath(keys));
  EXPECT_EQ(tooDeep.error.Message(), testing::Repeat("child: ", 1000) + "recursion too deep");
  // Dropping one key leaves 999 steps, so name is read at depth 999, just inside the limit.
  keys.erase(keys.begin());
  Resource deepest = testing::Nested(999);
  EXPECT_EQ(Show(GetAtFieldPath(deepest, mask::FieldPath(keys)).value), "string:bottom");
}

}  // namespace
}  // namespace tarvix::fieldmask
