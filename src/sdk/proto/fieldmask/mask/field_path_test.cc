/*
 * Pins down how paths behave as values, as text and as queries against masks, mostly through
 * tables of cases run in a loop. The same path can get different answers from reset and select
 * matching, so each has its own table. Cases with 999 and 1000 keys mark the two sides of the
 * length limit, and the last test runs the matchers over a mask whose nodes are shared between
 * branches.
 */
#include "sdk/proto/fieldmask/mask/field_path.h"

#include <gtest/gtest.h>

#include "sdk/proto/fieldmask/mask/mask.h"
#include "sdk/proto/fieldmask/mask/mask_testing.h"

namespace tarvix::mask {
namespace {

using testing::M;
using testing::T;

// A chain mask built from n equal keys has n + 1 nodes, the last one a leaf, so the limit cases
// differ in length alone.
FieldPath Repeat(size_t n) { return FieldPath(std::vector<FieldKey>(n, "a")); }

TEST(FieldPathTest, ValueOperations) {
  const FieldPath p{"a", "b"};
  EXPECT_EQ(p.Join({"c", "d"}), (FieldPath{"a", "b", "c", "d"}));
  EXPECT_EQ(p.Parent(), FieldPath{"a"});
  EXPECT_EQ(FieldPath().Parent(), FieldPath());
  EXPECT_EQ(p, (FieldPath{"a", "b"})) << "operands unchanged";

  // Joining nothing still gives a path of its own, equal to the receiver.
  FieldPath joined = p.Join({});
  EXPECT_EQ(joined, p);
  EXPECT_NE(&joined.Keys(), &p.Keys());

  struct Case {
    FieldPath a, b;
    bool prefix, equal;
  };
  // A prefix must be strictly shorter: two equal paths, empty ones included, are equal but neither
  // is a prefix of the other.
  const Case cases[] = {
      {{}, {"a"}, true, false},
      {{}, {}, false, true},
      {{"a"}, {"a", "b"}, true, false},
      {{"a", "b"}, {"a", "b"}, false, true},
      {{"a", "b"}, {"a"}, false, false},
      {{"a", "x"}, {"a", "b", "c"}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.IsPrefixOf(c.b), c.prefix) << c.a.String() << " / " << c.b.String();
    EXPECT_EQ(c.a.Equal(c.b), c.equal) << c.a.String() << " / " << c.b.String();
  }
}

TEST(FieldPathTest, ToMaskAndTextForm) {
  EXPECT_EQ(T(FieldPath{}.ToMask()), "");
  EXPECT_TRUE(FieldPath{}.ToMask()->IsEmpty());
  EXPECT_EQ(T((FieldPath{"a", "b.c", "d"}.ToMask())), "a.\"b.c\".d");
  EXPECT_EQ((FieldPath{"a", "b.c", "d"}.String()), "a.\"b.c\".d");
  // The asterisk key is quoted to keep it apart from the wildcard, and the empty key because it
  // would otherwise leave no text at all.
  EXPECT_EQ((FieldPath{"*", ""}.String()), "\"*\".\"\"");
  // The leaf of this chain lies 1000 steps down, one too deep for writing, so the result carries
  // the error behind its key prefixes. Searching backwards from position 0 tests the start of the
  // string only.
  EXPECT_EQ(Repeat(1000).String().rfind("FieldPath<not-marshalable a: a: ", 0), 0u);
}

TEST(FieldPathTest, UnmarshalText) {
  struct Case {
    std::string text;
    FieldPath want;
    std::string err;
  };
  const Case cases[] = {
      {"a.b", {"a", "b"}, ""},
      {"labels.\"app.io/name\"", {"labels", "app.io/name"}, ""},
      {"", {}, ""},
      {"a,b", {}, "multiple paths in the mask"},
      {"a.*", {}, "a: wildcard in the mask"},
  };
  for (const auto& c : cases) {
    // Starting from a non-empty path shows that the rows with an error really empty it.
    FieldPath p{"old"};
    Error err = p.UnmarshalText(c.text);
    EXPECT_EQ(err.Message(), c.err) << c.text;
    EXPECT_EQ(p, c.want) << c.text;
  }
  FieldPath kept{"old"};
  // The compared words are 19 characters long, so the rest of the message is left open.
  EXPECT_EQ(kept.UnmarshalText("a.(").Message().substr(0, 19), "unclosed left brace");
  EXPECT_EQ(kept, FieldPath{"old"}) << "a read error leaves the path";
}

TEST(FieldPathTest, ResetMatching) {
  struct Case {
    std::string name;
    MaskPtr mask;
    FieldPath path;
    bool matches, final;
  };
  // A null mask matches nothing, while an empty one is itself a leaf that the empty path reaches.
  // With "a.b,*.b.c" the path a.b ends at a leaf through the key a and at an inner node through
  // the wildcard; one leaf is enough for a final match.
  const Case cases[] = {
      {"empty path", M("a.b"), {}, true, false},
      {"inner node", M("a.b"), {"a"}, true, false},
      {"leaf", M("a.b"), {"a", "b"}, true, true},
      {"below a leaf", M("a.b"), {"a", "b", "c"}, false, false},
      {"outside", M("a.b"), {"c"}, false, false},
      {"null mask", nullptr, {}, false, false},
      {"empty mask, empty path", New(), {}, true, true},
      {"through the wildcard", M("*.b"), {"x", "b"}, true, true},
      {"final on one branch", M("a.b,*.b.c"), {"a", "b"}, true, true},
      {"no branch final", M("a.b.d,*.b.c"), {"a", "b"}, true, false},
      {"999 keys", Repeat(999).ToMask(), Repeat(999), true, true},
      {"1000 keys", Repeat(1000).ToMask(), Repeat(1000), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.path.MatchesResetMask(c.mask.get()), c.matches) << c.name;
    EXPECT_EQ(c.path.MatchesResetMaskFinal(c.mask.get()), c.final) << c.name;
  }
}

TEST(FieldPathTest, SelectMatching) {
  struct Case {
    std::string name;
    MaskPtr mask;
    FieldPath path;
    bool selected, inner;
  };
  // Inner needs a step beyond a leaf: under "a.b" the path a.b.c is inside the selected field,
  // while a.b is the field itself. With "a.b.c,*.b" the path a.b.z fails below the key a but
  // passes the leaf of the wildcard branch, which makes it inner. At 1000 keys even an empty mask
  // selects nothing.
  const Case cases[] = {
      {"a.b / a", M("a.b"), {"a"}, true, false},
      {"a.b / a.b", M("a.b"), {"a", "b"}, true, false},
      {"a.b / a.b.c", M("a.b"), {"a", "b", "c"}, true, true},
      {"a.b / c", M("a.b"), {"c"}, false, false},
      {"*.id / x.id", M("*.id"), {"x", "id"}, true, false},
      {"*.id / x.name", M("*.id"), {"x", "name"}, false, false},
      {"*.id / x", M("*.id"), {"x"}, true, false},
      {"empty mask / path", New(), {"x", "y"}, true, true},
      {"empty mask / empty path", New(), {}, true, false},
      {"null mask / path", nullptr, {"x"}, true, true},
      {"null mask / empty path", nullptr, {}, true, false},
      {"a / a.x.y", M("a"), {"a", "x", "y"}, true, true},
      {"inner on the selecting branch only", M("a.b.c,*.b"), {"a", "b", "z"}, true, true},
      {"999 keys", Repeat(999).ToMask(), Repeat(999), true, false},
      {"1000 keys", New(), Repeat(1000), false, false},
  };
  for (const auto& c : cases) {
    auto [selected, inner] = c.path.MatchesSelectMaskInner(c.mask.get());
    EXPECT_EQ(selected, c.selected) << c.name;
    EXPECT_EQ(inner, c.inner) << c.name;
    EXPECT_EQ(c.path.MatchesSelectMask(c.mask.get()), c.selected) << c.name;
  }
}

TEST(FieldPathTest, MatchingSharedSubMasksTakesLinearTime) {
  // Each level reaches the same node through the wildcard and through the
  // key; following every branch one by one would take 2^900 steps.
  MaskPtr node = New();
  // Built from the leaf upwards; both links of a level hold the same pointer, so 900 levels need
  // just 901 nodes.
  for (int i = 0; i < 900; ++i) {
    MaskPtr up = New();
    up->Any = node;
    up->FieldParts["a"] = node;
    node = up;
  }
  EXPECT_TRUE(Repeat(900).MatchesResetMaskFinal(node.get()));
  // One key more than there are levels steps past the shared leaf: that is inside a selected field
  // for a select mask, but outside the mask for a reset mask.
  EXPECT_EQ(Repeat(901).MatchesSelectMaskInner(node.get()), std::make_pair(true, true));
  EXPECT_FALSE(Repeat(901).MatchesResetMask(node.get()));
}

}  // namespace
}  // namespace tarvix::mask
