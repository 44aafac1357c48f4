/*
 * Checks which fields ResetMaskFromMessage names, using Resource messages parsed from text and
 * comparing the mask's printed form. The table cases look at one top-level key each through Sub,
 * while the first test compares the whole mask of an empty message. The last tests cover the
 * WithImmutables option and the depth limit, including the path that an error reports for lists
 * and maps.
 */
#include "sdk/proto/fieldmask/protobuf/reset_mask.h"

#include <gtest/gtest.h>

#include "sdk/proto/fieldmask/mask/mask_testing.h"
#include "sdk/proto/fieldmask/protobuf/proto_testing.h"

namespace tarvix::fieldmask {
namespace {

using mask::testing::T;
using testing::P;
using testdata::Leaf;
using testdata::Resource;

// The text of the entry under key, or "<absent>".
std::string Sub(const mask::MaskPtr& m, const std::string& key) {
  // Keeps two outcomes apart that are easy to confuse: "" is an entry without sub-fields, which
  // names the field as a whole, and "<absent>" means the field is not named. A null entry counts
  // as absent too.
  auto it = m->FieldParts.find(key);
  return it == m->FieldParts.end() || !it->second ? "<absent>" : T(it->second);
}

TEST(ResetMaskTest, EmptyMessageNamesEveryFieldNotSkipped) {
  auto m = ResetMaskFromMessage(&Resource::default_instance());
  ASSERT_TRUE(m.ok()) << m.error().Message();
  // No zone or weight (IMMUTABLE), no image or disk (unset members of an
  // IMMUTABLE oneof); small and large stay (their oneof is not IMMUTABLE).
  EXPECT_EQ(T(*m),
            "by_id,by_int32,by_uint64,child,children,color,count,data,description,flags,history,items,labels,large,"
            "name,named,nothing,numbers,ratio,small,spec,status,tags");

  // With the option, the four names missing above appear as bare entries, the two oneof members
  // included.
  auto withImmutables = ResetMaskFromMessage(&Resource::default_instance(), {WithImmutables()});
  ASSERT_TRUE(withImmutables.ok());
  for (const char* key : {"zone", "weight", "image", "disk"}) EXPECT_EQ(Sub(*withImmutables, key), "") << key;

  // A null message must come back as success with a null mask, unlike the next case, whose mask
  // exists but is empty.
  auto none = ResetMaskFromMessage(nullptr);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, nullptr);

  Leaf leaf = P<Leaf>(R"(a: "x" b: "y" status: "z")");
  auto allSet = ResetMaskFromMessage(&leaf);
  ASSERT_TRUE(allSet.ok());
  EXPECT_EQ(T(*allSet), "") << "a message of non-default scalars names nothing";
}

// Each case parses resource, builds the mask and compares the entry under key alone, so other
// fields left empty by the text do not disturb it. Wildcards print as "*": for the two items, the
// first lacks b and status and the second lacks a, hence "*.(a,b,status)". When no element lacks
// anything, the bare "*" remains, because the wildcard is stored even if it is empty.
TEST(ResetMaskTest, Fields) {
  struct Case {
    std::string name;
    std::string resource;
    std::string key;
    std::string want;
  };
  const Case cases[] = {
      {"unset fields under a set parent", "spec { size: 1 }", "spec", "leaf,name"},
      {"set message with everything set is named bare", R"(disk { a: "x" b: "y" status: "z" })", "disk", ""},
      {"a set message field is always named", R"(spec { size: 1 name: "n" leaf { a: "x" b: "y" status: "z" } })",
       "spec", "leaf"},
      {"present but empty message names its fields", "spec {}", "spec", "leaf,name,size"},
      {"absent message is named bare", "", "spec", ""},
      {"message type without fields, present", "nothing {}", "nothing", ""},
      {"message type without fields, absent", "", "nothing", ""},
      {"explicit presence set to zero", "count: 0", "count", ""},
      {"explicit presence set to a value", "count: 5", "count", "<absent>"},
      {"scalar without presence set", "ratio: 1.5", "ratio", "<absent>"},
      {"negative zero equals the default", "ratio: -0.0", "ratio", ""},
      {"list of messages accumulates under the wildcard", R"(items { a: "1" } items { b: "2" status: "s" })",
       "items", "*.(a,b,status)"},
      {"list elements all set", R"(items { a: "1" b: "2" status: "s" })", "items", "*"},
      {"empty list", "", "tags", ""},
      {"list of scalars with values", R"(tags: "x")", "tags", "<absent>"},
      {"map of messages", R"(children { key: "k" value { a: "x" } })", "children", "*.(b,status)"},
      {"empty map", "", "labels", ""},
      {"map of scalars with values", R"(labels { key: "k" value: "v" })", "labels", "<absent>"},
      {"IMMUTABLE unset", "", "zone", "<absent>"},
      {"IMMUTABLE set", R"(zone: "z")", "zone", "<absent>"},
      {"IMMUTABLE among several behaviours", "weight: 2", "weight", "<absent>"},
      {"IMMUTABLE oneof: set message member walked", R"(disk { a: "x" })", "disk", "b,status"},
      {"IMMUTABLE oneof: unset member left out", R"(disk { a: "x" })", "image", "<absent>"},
      {"IMMUTABLE oneof: set scalar member", R"(image: "i")", "image", "<absent>"},
      {"IMMUTABLE oneof: other member left out", R"(image: "i")", "disk", "<absent>"},
      {"plain oneof: unset member named", R"(small: "s")", "large", ""},
      {"plain oneof: set member", R"(small: "s")", "small", "<absent>"},
      {"nested lists", R"(history { name: "h" items { a: "1" } })", "history", "*.(by_id,by_int32,by_uint64,child,"
       "children,color,count,data,description,flags,history,items.*.(b,status),labels,large,named,nothing,numbers,"
       "ratio,small,spec,status,tags)"},
  };
  for (const auto& c : cases) {
    Resource r = P(c.resource);
    auto m = ResetMaskFromMessage(&r);
    ASSERT_TRUE(m.ok()) << c.name << ": " << m.error().Message();
    EXPECT_EQ(Sub(*m, c.key), c.want) << c.name;
  }
}

// A set zone stays out here because its value is not the default, no longer because it is
// IMMUTABLE. The unset image and weight are now named, and disk is walked as it is without the
// option.
TEST(ResetMaskTest, WithImmutablesTreatsThemLikeOthers) {
  Resource r = P(R"(zone: "z" disk { a: "x" })");
  auto m = ResetMaskFromMessage(&r, {WithImmutables()});
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(Sub(*m, "zone"), "<absent>");
  EXPECT_EQ(Sub(*m, "image"), "");
  EXPECT_EQ(Sub(*m, "disk"), "b,status");
  EXPECT_EQ(Sub(*m, "weight"), "");
}

// The limit is tested from both sides. Nested(999) has its deepest message at depth 999 and
// passes; Nested(1000) reaches depth 1000 and fails. Each of the 1000 levels above the failing one
// adds "Resource: " to the message, and the cause must remain recognisable to errors::Is through
// all that wrapping.
TEST(ResetMaskTest, DepthLimit) {
  Resource ok = testing::Nested(999);
  EXPECT_TRUE(ResetMaskFromMessage(&ok).ok());

  Resource deep = testing::Nested(1000);
  auto failed = ResetMaskFromMessage(&deep);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().Message(),
            "failed to collect modification mask: " + testing::Repeat("Resource: ", 1000) + "recursion too deep");
  EXPECT_TRUE(errors::Is(failed.error(), mask::ErrRecursionTooDeep()));

  // The list element itself takes one level, so the nesting that passed as a root now reaches
  // depth 1000. The same holds for the map value below.
  Resource inList;
  *inList.add_history() = testing::Nested(999);
  auto listFailed = ResetMaskFromMessage(&inList);
  ASSERT_FALSE(listFailed.ok());
  // The first 58 characters are the 37 of the fixed prefix and the 21 of "Resource[0]: Resource",
  // enough to see that the element's index follows the type name. For a map, the entry's key
  // stands in the brackets instead.
  EXPECT_EQ(listFailed.error().Message().substr(0, 58),
            "failed to collect modification mask: Resource[0]: Resource");

  Resource inMap;
  (*inMap.mutable_named())["k"] = testing::Nested(999);
  auto mapFailed = ResetMaskFromMessage(&inMap);
  ASSERT_FALSE(mapFailed.ok());
  EXPECT_EQ(mapFailed.error().Message().substr(0, 58),
            "failed to collect modification mask: Resource[k]: Resource");
}

}  // namespace
}  // namespace tarvix::fieldmask
