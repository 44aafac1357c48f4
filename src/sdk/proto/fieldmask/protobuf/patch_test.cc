/*
 * Runs PatchWithResetMask on small messages and compares the patched message or the error text. A
 * table covers patches of data's own type: merging, clearing by mask, OUTPUT_ONLY fields, lists,
 * maps, oneofs and defaults. The other tests use patches of foreign types, a mask whose lookup
 * fails partway and nesting around the depth limit. Some of them also check what data holds after
 * an error.
 */
#include "sdk/proto/fieldmask/protobuf/patch.h"

#include <gtest/gtest.h>

#include <memory>

#include "sdk/proto/fieldmask/mask/mask_testing.h"
#include "sdk/proto/fieldmask/protobuf/proto_testing.h"

namespace tarvix::fieldmask {
namespace {

using mask::testing::M;
using testing::P;
using testing::SameMessage;
using testdata::Resource;

// Each row is independent: data, patch and mask are built anew, because patching changes data in
// place.
TEST(PatchTest, Table) {
  struct Case {
    std::string name;
    std::string data;
    std::string patch;
    const char* mask;  // null for no mask
    // The whole message after patching, so a field that changes by mistake fails the row too.
    std::string want;
  };
  // For the mask spec.(size,leaf.a), patch sets spec and leaf, so the mask acts inside them: size
  // and leaf.a are unset in patch and cleared, leaf.b is taken, and spec.name stays because
  // nothing names it. With spec.size and an empty patch, spec itself is unset, so all of it goes.
  // In the grown list, status "s0" survives in the old element while "out" never reaches the new
  // one, as patching does not write that field.
  const Case cases[] = {
      {"no mask, patch sets name", R"(name: "old" description: "d" spec { size: 1 })", R"(name: "new")", nullptr,
       R"(name: "new" description: "d" spec { size: 1 })"},
      {"named and unset is cleared", R"(name: "n" description: "d")", "", "description", R"(name: "n")"},
      {"named and set takes the patch", R"(description: "d")", R"(description: "e")", "description",
       R"(description: "e")"},
      {"a deeper entry clears the whole unset field", R"(name: "n" spec { size: 1 name: "s" })", "", "spec.size",
       R"(name: "n")"},
      {"deeper entries decide inside a set field", R"(spec { size: 1 name: "s" leaf { a: "x" } })",
       R"(spec { leaf { b: "y" } })", "spec.(size,leaf.a)", R"(spec { name: "s" leaf { b: "y" } })"},
      {"messages merge field by field", R"(spec { size: 1 leaf { a: "x" b: "y" } })",
       R"(spec { name: "n" leaf { b: "z" } })", nullptr, R"(spec { size: 1 name: "n" leaf { a: "x" b: "z" } })"},
      {"OUTPUT_ONLY kept when the patch sets it", R"(status { a: "kept" })", R"(status { a: "new" })", nullptr,
       R"(status { a: "kept" })"},
      {"OUTPUT_ONLY kept when named and unset", R"(status { a: "kept" })", "", "status", R"(status { a: "kept" })"},
      {"OUTPUT_ONLY kept under the wildcard", R"(name: "n" status { a: "kept" })", "", "*",
       R"(status { a: "kept" })"},
      {"list of messages cut to the patch", R"(items { a: "x0" } items { a: "x1" } items { a: "x2" })",
       R"(items { b: "p0" } items { b: "p1" })", nullptr, R"(items { a: "x0" b: "p0" } items { a: "x1" b: "p1" })"},
      {"list of messages grown from the patch", R"(items { a: "x0" status: "s0" })",
       R"(items { b: "p0" } items { a: "p1" status: "out" })", nullptr,
       R"(items { a: "x0" b: "p0" status: "s0" } items { a: "p1" })"},
      {"wildcard entry clears in every element", R"(items { a: "x0" b: "b0" } items { a: "x1" })",
       R"(items { b: "p0" } items { b: "p1" })", "items.*.a", R"(items { b: "p0" } items { b: "p1" })"},
      {"index entry clears in one element", R"(items { a: "x0" } items { a: "x1" })",
       R"(items { b: "p0" } items { b: "p1" })", "items.1.a", R"(items { a: "x0" b: "p0" } items { b: "p1" })"},
      {"list of strings replaced", R"(tags: "a" tags: "b" tags: "c")", R"(tags: "z")", nullptr, R"(tags: "z")"},
      {"unset list not named stays", R"(tags: "a")", "", nullptr, R"(tags: "a")"},
      {"unset list named is cleared", R"(tags: "a")", "", "tags", ""},
      {"map of messages merged by key",
       R"(children { key: "a" value { a: "x" } } children { key: "b" value { a: "y" } })",
       R"(children { key: "b" value { b: "z" } } children { key: "c" value { a: "w" status: "out" } })", nullptr,
       R"(children { key: "b" value { a: "y" b: "z" } } children { key: "c" value { a: "w" } })"},
      {"map entry masks", R"(children { key: "b" value { a: "y" } })",
       R"(children { key: "b" value { b: "z" } })", "children.b.a", R"(children { key: "b" value { b: "z" } })"},
      {"map of messages with integer keys", R"(by_id { key: 7 value { a: "y" } })",
       R"(by_id { key: 7 value { b: "z" } })", "by_id.7.a", R"(by_id { key: 7 value { b: "z" } })"},
      {"map of strings replaced", R"(labels { key: "a" value: "1" } labels { key: "b" value: "2" })",
       R"(labels { key: "b" value: "3" })", nullptr, R"(labels { key: "b" value: "3" })"},
      {"oneof named: the set member replaces", R"(small: "s")", R"(large { size: 2 })", "kind",
       R"(large { size: 2 })"},
      {"oneof named: unset members cleared", R"(small: "s" name: "n")", R"(name: "m")", "kind", R"(name: "m")"},
      {"oneof not named: unset member stays", R"(small: "s")", R"(name: "m")", nullptr, R"(small: "s" name: "m")"},
      {"default without presence not copied", R"(ratio: 2 name: "n")", R"(ratio: -0.0)", nullptr,
       R"(ratio: 2 name: "n")"},
      {"default without presence copied when named", R"(ratio: 2 name: "n")", R"(ratio: 0)", "ratio",
       R"(name: "n")"},
      {"explicit presence zero copied", R"(count: 3)", R"(count: 0)", nullptr, R"(count: 0)"},
      {"enum and bytes", R"(color: RED data: "x")", R"(data: "y")", "color", R"(data: "y")"},
  };
  for (const auto& c : cases) {
    Resource data = P(c.data);
    Resource patch = P(c.patch);
    // The local m owns the mask, while the call only gets a raw pointer. A null string gives a
    // null mask, which names nothing.
    mask::MaskPtr m = c.mask ? M(c.mask) : nullptr;
    Error err = PatchWithResetMask(&data, patch, m.get());
    // Fatal, so the comparison below is made only after a patch that ran to its end.
    ASSERT_TRUE(err.IsNil()) << c.name << ": " << err.Message();
    EXPECT_TRUE(SameMessage(data, P(c.want))) << c.name;
  }
}

TEST(PatchTest, PatchOfAnotherType) {
  Resource data = P(R"(name: "n" description: "d" spec { size: 1 })");
  // The patch's size has no field of that name at Resource's top level and is ignored; the size
  // inside spec is a different field and stays 1.
  Error err = PatchWithResetMask(&data, P<testdata::Spec>(R"(name: "m" size: 5)"), M("description").get());
  ASSERT_TRUE(err.IsNil()) << err.Message();
  EXPECT_TRUE(SameMessage(data, P(R"(name: "m" spec { size: 1 })")))
      << "fields matched by name; named fields the patch type lacks are cleared";

  struct Case {
    std::string name;
    // Held through the base class because each row uses a different message type.
    std::unique_ptr<google::protobuf::Message> patch;
    std::string want;
  };
  // NameAsNumber can stay empty, since field types are compared before presence. The other patches
  // must set their field: an unset one is skipped before its list or map shape is looked at.
  Case cases[] = {
      {"kind", std::make_unique<testdata::NameAsNumber>(), "name: type mismatch: data is string, patch is int64"},
      {"list against singular", std::make_unique<testdata::TagsAsString>(P<testdata::TagsAsString>(R"(tags: "x")")),
       "tags: data field is repeated while patch field is not"},
      {"map value kind",
       std::make_unique<testdata::ChildrenOfStrings>(
           P<testdata::ChildrenOfStrings>(R"(children { key: "k" value: "v" })")),
       "children: map value type mismatch: data has message, patch has string"},
      {"map key kind",
       std::make_unique<testdata::LabelsByNumber>(P<testdata::LabelsByNumber>(R"(labels { key: 1 value: "v" })")),
       "labels: map key type mismatch: data has string, patch has int32"},
      {"map against message",
       std::make_unique<testdata::LabelsAsMessage>(P<testdata::LabelsAsMessage>("labels { size: 1 }")),
       "labels: data field is map while patch field is not"},
  };
  for (const auto& c : cases) {
    // An empty Resource is enough, as these mismatches are found in the descriptors and not in
    // data's values.
    Resource d;
    EXPECT_EQ(PatchWithResetMask(&d, *c.patch, nullptr).Message(), c.want) << c.name;
  }
}

TEST(PatchTest, MaskErrorsNameTheField) {
  // Uniting spec's entry with the wildcard copies a chain that is too deep.
  mask::MaskPtr m = M("*.x");
  // Put into the parsed mask by hand, so that spec has an entry of its own beside the wildcard.
  m->FieldParts["spec"] = mask::testing::Chain(1000);
  Resource data;
  // Patch does not set spec, yet the error still arises: the submask is looked up for each field
  // of data before patch is consulted.
  Error err = PatchWithResetMask(&data, P(R"(name: "n")"), m.get());
  EXPECT_EQ(err.Message(), "spec: couldn't get full field mask: failed to copy key mask: " +
                               mask::testing::ChainPrefix(0, 1000, ": ") + "recursion too deep");
  EXPECT_EQ(data.name(), "n") << "fields before the failing one keep their new values";
}

TEST(PatchTest, DepthLimit) {
  // Nested(999) is 1000 messages at depths 0 to 999, the deepest nesting that is accepted.
  Resource data = testing::Nested(999);
  Resource patch = testing::Nested(999);
  EXPECT_TRUE(PatchWithResetMask(&data, patch, nullptr).IsNil());

  // One level more puts the last message at depth 1000, where patchMessage refuses it.
  Resource deepData = testing::Nested(1000);
  Resource deepPatch = testing::Nested(1000);
  Error err = PatchWithResetMask(&deepData, deepPatch, nullptr);
  // The call at depth 1000 returns the bare error and each of the 1000 calls above it adds one
  // "child: ".
  EXPECT_EQ(err.Message(), testing::Repeat("child: ", 1000) + "recursion too deep");
  // The cause has to stay recognisable through all those wraps.
  EXPECT_TRUE(errors::Is(err, mask::ErrRecursionTooDeep()));

  Resource listData;
  Resource listPatch;
  *listPatch.add_history() = testing::Nested(999);
  // The list element is already at depth 1, so 999 levels below it reach depth 1000 and fail.
  err = PatchWithResetMask(&listData, listPatch, nullptr);
  EXPECT_EQ(err.Message().substr(0, 20), "history[0]: child: c");
  EXPECT_EQ(listData.history_size(), 0) << "an element that failed is not appended";

  Resource mapData;
  Resource mapPatch;
  (*mapPatch.mutable_named())["k"] = testing::Nested(999);
  // A map value costs one level just like a list element, so the same nesting fails here.
  err = PatchWithResetMask(&mapData, mapPatch, nullptr);
  EXPECT_EQ(err.Message().substr(0, 17), "named[k]: child: ");
}

}  // namespace
}  // namespace tarvix::fieldmask
