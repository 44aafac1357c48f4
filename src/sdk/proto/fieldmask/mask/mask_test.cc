/*
 * Checks the mask tree operations on small masks written as text: emptiness, equality, deep copy,
 * lookup of a sub-mask by key or path, conversion to a single path, and path coverage. M parses
 * the text and T prints a tree back, so these expectations also lean on the parser and the
 * printer. Null entries cannot be written as text and are put into the tree by hand. Long chains
 * of keys probe the depth limit from both sides.
 */
#include "sdk/proto/fieldmask/mask/mask.h"

#include <gtest/gtest.h>

#include "sdk/proto/fieldmask/mask/mask_testing.h"

namespace tarvix::mask {
namespace {

using testing::Chain;
using testing::ChainPrefix;
using testing::M;
using testing::T;

// {key: null} next to the keys of the text.
MaskPtr WithNullKey(std::string_view text, const FieldKey& key) {
  MaskPtr m = M(text);
  // Assignment through the index also replaces a key the text already set, so pass a key that the
  // text does not use.
  m->FieldParts[key] = nullptr;
  return m;
}

TEST(MaskTest, IsEmpty) {
  struct Case {
    std::string name;
    MaskPtr mask;
    bool empty;
  };
  const Case cases[] = {
      {"new", New(), true},
      {"only a null key", WithNullKey("", "a"), true},
      {"wildcard", M("*"), false},
      {"key", M("a"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.mask->IsEmpty(), c.empty) << c.name;
}

TEST(MaskTest, Equal) {
  struct Case {
    std::string name;
    MaskPtr a, b;
    bool equal;
  };
  const Case cases[] = {
      {"both null", nullptr, nullptr, true},
      {"null and empty", nullptr, New(), false},
      {"empty and null", New(), nullptr, false},
      {"same tree written differently", M("a.b,a.c,*.x"), M("*.x,a.(c,b)"), true},
      {"null key equals missing key", WithNullKey("b", "a"), M("b"), true},
      {"missing key equals null key", M("b"), WithNullKey("b", "a"), true},
      {"leaf is not a missing key", M("a"), New(), false},
      {"wildcard leaf is not empty", M("*"), New(), false},
      {"deeper on one side", M("a.b"), M("a"), false},
      {"wildcard against key", M("*.b"), M("a.b"), false},
      // The comparison of the wildcards below the deepest node already runs
      // 1000 steps down.
      {"node 998 steps down", Chain(998), Chain(998), true},
      {"node 999 steps down", Chain(999), Chain(999), false},
  };
  // The raw pointers let a null MaskPtr reach Equal as a null mask, which differs from an empty
  // one.
  for (const auto& c : cases) EXPECT_EQ(Equal(c.a.get(), c.b.get()), c.equal) << c.name;
}

TEST(MaskTest, CopyIsDeepAndDropsNullKeys) {
  auto null = Copy(nullptr);
  ASSERT_TRUE(null.ok());
  // A null mask copies to null, not to an empty mask.
  EXPECT_EQ(*null, nullptr);

  MaskPtr source = WithNullKey("a.(b,*.c),d", "gone");
  auto copy = Copy(source.get());
  ASSERT_TRUE(copy.ok());
  EXPECT_TRUE(Equal(copy->get(), source.get()));
  // Equal treats a null entry like a missing key, so the comparison above would pass even if
  // "gone" had been copied. Only the count shows that it was dropped.
  EXPECT_EQ((*copy)->FieldParts.count("gone"), 0u);
  // Compares pointers: the copy must own a node of its own for "a".
  EXPECT_NE((*copy)->FieldParts["a"], source->FieldParts["a"]);

  (*copy)->FieldParts["a"]->FieldParts["new"] = New();
  // The key added to the copy must not show up here. The source still holds its null "gone" entry,
  // which the printer leaves out.
  EXPECT_EQ(T(source), "a.(*.c,b),d");
}

TEST(MaskTest, CopyStopsAtTheDepthLimit) {
  EXPECT_TRUE(Copy(Chain(999).get()).ok());
  auto failed = Copy(Chain(1000).get());
  ASSERT_FALSE(failed.ok());
  // Each level puts its own key in front of the error on the way out, giving "k0: k1: ... k999:
  // recursion too deep".
  EXPECT_EQ(failed.error().Message(), ChainPrefix(0, 1000, ": ") + "recursion too deep");
  EXPECT_TRUE(errors::Is(failed.error(), ErrRecursionTooDeep()));
}

TEST(MaskTest, GetSubMask) {
  MaskPtr wildcardOnly = M("*.x");
  auto viaWildcard = GetSubMask(wildcardOnly.get(), "k");
  ASSERT_TRUE(viaWildcard.ok());
  // With only one candidate the result is the node inside the mask, not a copy, so a caller that
  // changes it changes the mask too.
  EXPECT_EQ(*viaWildcard, wildcardOnly->Any) << "the wildcard's own node";

  MaskPtr keyOnly = M("a.y");
  auto own = GetSubMask(keyOnly.get(), "a");
  ASSERT_TRUE(own.ok());
  EXPECT_EQ(*own, keyOnly->FieldParts["a"]) << "the key's own node";

  MaskPtr both = M("a.y,*.x");
  auto merged = GetSubMask(both.get(), "a");
  ASSERT_TRUE(merged.ok());
  // Key and wildcard both apply to "a", so y from the key and x from the wildcard are merged into
  // a new tree.
  EXPECT_EQ(T(*merged), "x,y");
  (*merged)->FieldParts["z"] = New();
  EXPECT_EQ(T(both), "*.x,a.y") << "the receiver is unchanged";

  auto missing = GetSubMask(M("a").get(), "b");
  ASSERT_TRUE(missing.ok());
  // A key outside the mask is not an error: the result is ok and holds null.
  EXPECT_EQ(*missing, nullptr);

  auto ofNull = GetSubMask(nullptr, "a");
  ASSERT_TRUE(ofNull.ok());
  EXPECT_EQ(*ofNull, nullptr);
}

TEST(MaskTest, GetSubMaskByPath) {
  MaskPtr m = M("a.b.c,*.x");
  auto self = GetSubMaskByPath(m, {});
  ASSERT_TRUE(self.ok());
  // An empty path returns the same pointer it was given.
  EXPECT_EQ(*self, m);

  struct Case {
    std::string name;
    FieldPath path;
    std::string want;
  };
  const Case cases[] = {
      {"key then key", {"a", "b"}, "c"},
      {"key merged with wildcard", {"a"}, "b.c,x"},
      {"through the wildcard", {"q"}, "x"},
      {"leaves the mask early", {"q", "x", "y", "z"}, "<null>"},
  };
  for (const auto& c : cases) {
    auto got = GetSubMaskByPath(m, c.path);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(T(*got), c.want) << c.name;
  }

  // A merge with the wildcard deep down names the path walked so far.
  MaskPtr deep = New();
  deep->FieldParts["a"] = New();
  // The chain is one step deeper than Copy accepts. It matters only because the wildcard next to
  // "b" forces a merge, and the merge copies the key's mask.
  deep->FieldParts["a"]->FieldParts["b"] = Chain(1000);
  deep->FieldParts["a"]->Any = M("x");
  auto failed = GetSubMaskByPath(deep, {"a", "b"});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().Message(),
            "failed to get field mask at path a: failed to copy key mask: " + ChainPrefix(0, 1000, ": ") +
                "recursion too deep");
  EXPECT_TRUE(errors::Is(failed.error(), ErrRecursionTooDeep()));
}

TEST(MaskTest, ToFieldPath) {
  struct Case {
    std::string text;
    FieldPath want;
    std::string err;
  };
  const Case cases[] = {
      {"", {}, ""},
      {"a.b.c", {"a", "b", "c"}, ""},
      {"a.\"b.c\"", {"a", "b.c"}, ""},
      {"a,b", {}, "multiple paths in the mask"},
      {"a.*", {}, "a: wildcard in the mask"},
      {"*", {}, "wildcard in the mask"},
      {"a.b.(c,d)", {}, "a: b: multiple paths in the mask"},
  };
  for (const auto& c : cases) {
    MaskPtr m = M(c.text);
    auto got = m->ToFieldPath();
    // IsFieldPath has to agree with ToFieldPath on every text, the empty one included, which is
    // the path without keys.
    EXPECT_EQ(m->IsFieldPath(), c.err.empty()) << c.text;
    if (!c.err.empty()) {
      ASSERT_FALSE(got.ok()) << c.text;
      EXPECT_EQ(got.error().Message(), c.err) << c.text;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.text << ": " << got.error().Message();
    EXPECT_EQ(got->Keys(), c.want.Keys()) << c.text;
  }
  // A leaf 1000 steps down is one too many, and 999 still converts.
  auto tooDeep = Chain(1000)->ToFieldPath();
  ASSERT_FALSE(tooDeep.ok());
  EXPECT_TRUE(errors::Is(tooDeep.error(), ErrRecursionTooDeep()));
  EXPECT_TRUE(Chain(999)->ToFieldPath().ok());
}

TEST(MaskTest, PathUnknownStatus) {
  struct Case {
    std::string name;
    MaskPtr mask;
    FieldPath path;
    bool covered, partial;
  };
  // A path is covered once it reaches a leaf, even if keys remain, and partial when it ends on an
  // inner node. An empty mask is itself a leaf and so covers any path, while a null mask covers
  // none.
  const Case cases[] = {
      {"at a leaf", M("a.b"), {"a", "b"}, true, false},
      {"below a leaf", M("a.b"), {"a", "b", "c"}, true, false},
      {"inner node", M("a.b"), {"a"}, false, true},
      {"outside", M("a.b"), {"c"}, false, false},
      {"empty mask, empty path", New(), {}, true, false},
      {"empty mask, any path", New(), {"x", "y"}, true, false},
      {"null mask", nullptr, {"a"}, false, false},
      {"wildcard leaf", M("*.x"), {"q", "x", "z"}, true, false},
  };
  for (const auto& c : cases) {
    auto [covered, partial] = PathUnknownStatus(c.mask.get(), c.path);
    EXPECT_EQ(covered, c.covered) << c.name;
    EXPECT_EQ(partial, c.partial) << c.name;
    EXPECT_EQ(IsPathUnknown(c.mask.get(), c.path), c.covered) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::mask
