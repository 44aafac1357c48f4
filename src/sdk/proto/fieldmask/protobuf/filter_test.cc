/*
 * Runs the in-place filter and the filtered copy on the same inputs and demands the same message
 * or error text from both. The table covers each kind of field with and without list reduction.
 * The other tests pin where an error says it happened and the exact depth at which filtering
 * stops.
 */
#include "sdk/proto/fieldmask/protobuf/filter.h"

#include <gtest/gtest.h>

#include "sdk/proto/fieldmask/mask/mask_testing.h"
#include "sdk/proto/fieldmask/protobuf/proto_testing.h"

namespace tarvix::fieldmask {
namespace {

using mask::testing::M;
using testing::P;
using testing::SameMessage;
using testdata::Resource;

// The count is written out as 0 because it has explicit presence: it counts as set, so the _count
// case can tell keeping it from clearing it. The large field is the member of kind that the oneof
// case expects to survive.
const char* kFull = R"(
  name: "n" description: "d" spec { size: 1 name: "s" leaf { a: "x" b: "y" } }
  items { a: "0" } items { a: "1" } items { a: "2" b: "b2" } items { a: "3" } items { a: "4" }
  tags: "t0" tags: "t1" tags: "t2"
  children { key: "k1" value { a: "x" b: "y" } } children { key: "k2" value { a: "z" } }
  labels { key: "l1" value: "v1" } labels { key: "l2" value: "v2" }
  large { size: 7 } count: 0)";

TEST(FilterTest, Table) {
  struct Case {
    std::string name;
    const char* mask;  // null for no mask
    bool reduce;
    std::string want;
  };
  // In items.*.b the wildcard selects all five elements, so reduction removes none and four are
  // left empty for lack of a b. In tags.1 without reduction, the scalars that are not selected
  // turn into empty strings. The maps show that entries go even when reduce is false.
  const Case cases[] = {
      {"no mask keeps everything", nullptr, true, kFull},
      {"empty mask keeps everything", "", true, kFull},
      {"wildcard keeps everything", "*", false, kFull},
      {"bare message field keeps it whole", "spec", true, R"(spec { size: 1 name: "s" leaf { a: "x" b: "y" } })"},
      {"inside a message", "spec.leaf.b,name", true, R"(name: "n" spec { leaf { b: "y" } })"},
      {"list reduced", "items.(1,3)", true, R"(items { a: "1" } items { a: "3" })"},
      {"list keeps its length", "items.(1,3)", false,
       R"(items {} items { a: "1" } items {} items { a: "3" } items {})"},
      {"list elements filtered", "items.*.b", true,
       R"(items {} items {} items { b: "b2" } items {} items {})"},
      {"list of scalars reduced", "tags.(0,2)", true, R"(tags: "t0" tags: "t2")"},
      {"list of scalars keeps its length", "tags.1", false, R"(tags: "" tags: "t1" tags: "")"},
      {"map by key", "children.k2", true, R"(children { key: "k2" value { a: "z" } })"},
      {"map by key without reduction", "children.k2", false, R"(children { key: "k2" value { a: "z" } })"},
      {"map values filtered", "children.*.b", true,
       R"(children { key: "k1" value { b: "y" } } children { key: "k2" value {} })"},
      {"map of scalars", "labels.l1", false, R"(labels { key: "l1" value: "v1" })"},
      {"selected through the oneof", "kind", true, R"(large { size: 7 })"},
      {"selected through the synthetic oneof", "_count", true, "count: 0"},
  };
  for (const auto& c : cases) {
    // Parsed afresh for each case, since the filter edits the message it is given.
    Resource r = P(kFull);
    mask::MaskPtr m = c.mask ? M(c.mask) : nullptr;
    Error err = FilterWithSelectMaskAndReduceLists(&r, m.get(), c.reduce);
    ASSERT_TRUE(err.IsNil()) << c.name << ": " << err.Message();
    EXPECT_TRUE(SameMessage(r, P(c.want))) << c.name;
    // A copy cut down as it is made ends the same, over whatever it held.
    Resource copy = P(R"(description: "stale" items { a: "stale" })");
    err = FilteredCopyWithSelectMaskAndReduceLists(P(kFull), m.get(), c.reduce, &copy);
    ASSERT_TRUE(err.IsNil()) << c.name << " (copy): " << err.Message();
    EXPECT_TRUE(SameMessage(copy, P(c.want))) << c.name << " (copy)";
  }
}

TEST(FilterTest, MaskErrorsNameTheElement) {
  mask::MaskPtr m = M("items.*.x");
  // Element 1 gets a mask of its own, 1000 levels deep, beside the wildcard. Element 0 passes, so
  // the error must name items[1]. No further "items: " precedes it, because filterMessage hands on
  // list errors without adding the field name again.
  m->FieldParts["items"]->FieldParts["1"] = mask::testing::Chain(1000);
  Resource r = P(kFull);
  Error err = FilterWithSelectMaskAndReduceLists(&r, m.get(), true);
  EXPECT_EQ(err.Message(), "items[1]: couldn't get full field mask: failed to copy key mask: " +
                               mask::testing::ChainPrefix(0, 1000, ": ") + "recursion too deep");
  Resource copy;
  EXPECT_EQ(FilteredCopyWithSelectMaskAndReduceLists(P(kFull), m.get(), true, &copy).Message(), err.Message());
}

TEST(FilterTest, DepthLimit) {
  // With the outermost message at depth 0, the innermost of Nested(999) sits at depth 999, the
  // last one allowed.
  std::vector<mask::FieldKey> keys(1000, "child");
  mask::MaskPtr deepMask = mask::FieldPath(keys).ToMask();
  Resource ok = testing::Nested(999);
  EXPECT_TRUE(FilterWithSelectMaskAndReduceLists(&ok, deepMask.get(), true).IsNil());

  Resource deep = testing::Nested(1000);
  Error err = FilterWithSelectMaskAndReduceLists(&deep, deepMask.get(), true);
  // One level more reaches depth 1000 and is refused, although the mask has run out there and
  // would keep everything. Each of the 1000 steps adds one "child: " on the way back.
  EXPECT_EQ(err.Message(), testing::Repeat("child: ", 1000) + "recursion too deep");
  EXPECT_TRUE(errors::Is(err, mask::ErrRecursionTooDeep()));
  Resource copy;
  EXPECT_EQ(FilteredCopyWithSelectMaskAndReduceLists(testing::Nested(1000), deepMask.get(), true, &copy).Message(),
            err.Message());

  // The history field and its element cost one level together, so the 999 nested messages below
  // them again reach depth 1000. The keys become history, 0 and 999 times child; the 25 characters
  // compared end after the second "child:".
  Resource inList;
  *inList.add_history() = testing::Nested(999);
  keys.insert(keys.begin(), {"history", "0"});
  keys.pop_back();
  err = FilterWithSelectMaskAndReduceLists(&inList, mask::FieldPath(keys).ToMask().get(), true);
  EXPECT_EQ(err.Message().substr(0, 25), "history[0]: child: child:");
}

}  // namespace
}  // namespace tarvix::fieldmask
