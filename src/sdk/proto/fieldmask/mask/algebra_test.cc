/*
 * Checks the mask operations with tables of mask texts: M builds a mask from text, the operation
 * runs, and T prints the result for comparison. The tables put the plain reading, where "*" is a
 * key like others, beside the reset reading, where it covers named keys. Further tests cover null
 * keys, null masks, merging a mask with itself, and the exact error text at the depth limit, for
 * which Chain builds masks of one deep path.
 */
#include <gtest/gtest.h>

#include <functional>

#include "sdk/proto/fieldmask/mask/mask.h"
#include "sdk/proto/fieldmask/mask/mask_testing.h"

namespace tarvix::mask {
namespace {

using testing::Chain;
using testing::ChainPrefix;
using testing::M;
using testing::T;

TEST(MergeTest, Union) {
  struct Case {
    std::string p, q, want;
  };
  // "a" and "a.b" give "a.b" in both orders, as an empty node adds nothing to a merge.
  const Case cases[] = {
      {"a", "a.b", "a.b"},
      {"a.b", "a", "a.b"},
      {"a.b", "c", "a.b,c"},
      {"a.(b,c)", "a.(c,d)", "a.(b,c,d)"},
      {"a", "*.x", "*.x,a"},
      {"*.x", "*.y", "*.(x,y)"},
      {"", "a.(b,*.c)", "a.(*.c,b)"},
      {"a.b", "", "a.b"},
  };
  for (const auto& c : cases) {
    MaskPtr p = M(c.p);
    MaskPtr q = M(c.q);
    ASSERT_FALSE(p->Merge(q.get())) << c.p << " + " << c.q;
    EXPECT_EQ(T(p), c.want) << c.p << " + " << c.q;
    // Reading the source text afresh gives a reference that the operation cannot have touched.
    EXPECT_EQ(T(q), T(M(c.q))) << c.p << " + " << c.q << ": the other mask changed";
  }
}

TEST(MergeTest, AdoptsCopiesAndHonoursNullKeys) {
  MaskPtr p = New();
  MaskPtr q = M("a.b,*.c");
  ASSERT_FALSE(p->Merge(q.get()));
  EXPECT_TRUE(Equal(p.get(), q.get()));
  // Changes the source below a key and below the wildcard, since Merge copies the two in separate
  // steps.
  q->FieldParts["a"]->FieldParts["later"] = New();
  q->Any->FieldParts["later"] = New();
  EXPECT_EQ(T(p), "*.c,a.b") << "later changes of the source do not reach the receiver";

  ASSERT_FALSE(p->Merge(nullptr));
  EXPECT_EQ(T(p), "*.c,a.b");

  // Key a meets a real subtree in the receiver, which stays; gone is null on both sides and is
  // erased.
  MaskPtr withNull = M("x");
  withNull->FieldParts["a"] = nullptr;
  withNull->FieldParts["gone"] = nullptr;
  MaskPtr receiver = M("a.b");
  receiver->FieldParts["gone"] = nullptr;
  ASSERT_FALSE(receiver->Merge(withNull.get()));
  EXPECT_EQ(T(receiver), "a.b,x");
  EXPECT_EQ(receiver->FieldParts.count("gone"), 0u) << "a null key of the other removes the receiver's null key";

  // Here the receiver is also the mask being walked, so n may be erased only after the walk.
  MaskPtr self = M("a.b,*.c");
  self->FieldParts["n"] = nullptr;
  ASSERT_FALSE(self->Merge(self.get()));
  EXPECT_EQ(T(self), "*.c,a.b");
}

TEST(SubtractTest, ThreeReadings) {
  struct Case {
    std::string p, q, dumb, reset, preserving;
  };
  // The rows "a.b" minus "a" and "a" minus "a.b" tell the readings apart. The first two operations
  // keep a.b and drop the leaf a; the preserving one does the opposite, taking a leaf as the whole
  // field.
  const Case cases[] = {
      {"a", "a", "", "", ""},
      {"a.b", "a", "a.b", "a.b", ""},
      {"a", "a.b", "", "", "a"},
      {"a.(b,c)", "a.b", "a.c", "a.c", "a.c"},
      {"a.(b,c)", "*.b", "a.(b,c)", "a.c", "a.c"},
      {"*.b", "*.b", "", "", ""},
      {"*.(b,c)", "a.b", "*.(b,c)", "*.(b,c)", "*.(b,c)"},
      {"a.b,c", "", "a.b,c", "a.b,c", ""},
      {"a.(b.x,c)", "*", "a.(b.x,c)", "a.(b.x,c)", ""},
      {"a.(b.x,c)", "*.b", "a.(b.x,c)", "a.(b.x,c)", "a.c"},
  };
  using Op = std::function<Error(Mask&, const Mask*)>;
  const std::pair<std::string, Op> ops[] = {
      {"SubtractDumb", [](Mask& p, const Mask* q) { return p.SubtractDumb(q); }},
      {"SubtractResetMask", [](Mask& p, const Mask* q) { return p.SubtractResetMask(q); }},
      {"SubtractResetMaskPreservingAncestors",
       [](Mask& p, const Mask* q) { return p.SubtractResetMaskPreservingAncestors(q); }},
  };
  for (const auto& c : cases) {
    const std::string wants[] = {c.dumb, c.reset, c.preserving};
    for (size_t i = 0; i < 3; ++i) {
      // Built anew for each operation, because the receiver is changed in place.
      MaskPtr p = M(c.p);
      MaskPtr q = M(c.q);
      ASSERT_FALSE(ops[i].second(*p, q.get())) << ops[i].first << " " << c.p << " - " << c.q;
      EXPECT_EQ(T(p), wants[i]) << ops[i].first << " " << c.p << " - " << c.q;
      EXPECT_EQ(T(q), T(M(c.q))) << ops[i].first << ": the other mask changed";
      ASSERT_FALSE(ops[i].second(*p, nullptr)) << ops[i].first;
      EXPECT_EQ(T(p), wants[i]) << ops[i].first << ": a null other changes nothing";
    }
  }
}

TEST(IntersectTest, TwoReadings) {
  struct Case {
    std::string p, q, dumb, reset;
  };
  // Where only one side has a wildcard, as in "*.b" with "a.(b,c)", the dumb result is empty and
  // the reset one is "a.b".
  const Case cases[] = {
      {"a.(b,c)", "a.(c,d)", "a.c", "a.c"},
      {"a.b", "a", "a", "a"},
      {"*.b", "a.(b,c)", "", "a.b"},
      {"a.(b,c)", "*.(c,x)", "", "a.c"},
      {"*.(b,c)", "*.b", "*.b", "*.b"},
      {"a.x,*.y", "a.(x,y)", "a.x", "a.(x,y)"},
      {"", "", "", ""},
      {"a", "b", "", ""},
  };
  for (const auto& c : cases) {
    MaskPtr p = M(c.p);
    MaskPtr q = M(c.q);
    auto dumb = IntersectDumb(p.get(), q.get());
    auto reset = IntersectResetMask(p.get(), q.get());
    ASSERT_TRUE(dumb.ok() && reset.ok()) << c.p << " x " << c.q;
    // Masks with nothing in common must give an empty mask, not null, which stands for an absent
    // input.
    ASSERT_NE(*dumb, nullptr) << c.p << " x " << c.q;
    ASSERT_NE(*reset, nullptr) << c.p << " x " << c.q;
    EXPECT_EQ(T(*dumb), c.dumb) << "IntersectDumb " << c.p << " x " << c.q;
    EXPECT_EQ(T(*reset), c.reset) << "IntersectResetMask " << c.p << " x " << c.q;
    EXPECT_EQ(T(p), T(M(c.p)));
    EXPECT_EQ(T(q), T(M(c.q)));
  }
  MaskPtr some = M("a");
  for (auto [a, b] : {std::pair{some.get(), (Mask*)nullptr}, std::pair{(Mask*)nullptr, some.get()}}) {
    auto dumb = IntersectDumb(a, b);
    auto reset = IntersectResetMask(a, b);
    ASSERT_TRUE(dumb.ok() && reset.ok());
    EXPECT_EQ(*dumb, nullptr);
    EXPECT_EQ(*reset, nullptr);
  }
}

TEST(AlgebraTest, DepthLimitNamesTheWayDown) {
  const std::string tooDeep = "recursion too deep";
  std::string twice;
  // IntersectResetMask names the key of both sides at each level, "k0×k0: k1×k1: " and so on,
  // which ChainPrefix does not produce.
  for (int i = 0; i < 999; ++i) twice += "k" + std::to_string(i) + "×k" + std::to_string(i) + ": ";
  struct Case {
    std::string name;
    std::function<Error()> run;
    std::string want;
  };
  // In the first case the receiver lacks k0, so the whole chain is copied: only k0 carries ":C ",
  // and the deeper prefixes come from the copy. In the second both sides have the keys, so each
  // level adds ":M ".
  const Case cases[] = {
      {"Merge copies", [] { return New()->Merge(Chain(1000).get()); },
       "k0:C " + ChainPrefix(1, 1000, ": ") + tooDeep},
      {"Merge merges", [] { return Chain(1001)->Merge(Chain(1001).get()); },
       ChainPrefix(0, 1000, ":M ") + tooDeep},
      {"IntersectDumb meets the absent wildcards below node 999",
       [] { return IntersectDumb(Chain(999).get(), Chain(999).get()).error(); },
       ChainPrefix(0, 999, ": ") + "*: " + tooDeep},
      {"IntersectResetMask likewise", [] { return IntersectResetMask(Chain(999).get(), Chain(999).get()).error(); },
       twice + "*×*: " + tooDeep},
      {"SubtractDumb", [] { return Chain(1000)->SubtractDumb(Chain(1000).get()); },
       ChainPrefix(0, 1000, ": ") + tooDeep},
  };
  for (const auto& c : cases) {
    Error err = c.run();
    EXPECT_EQ(err.Message(), c.want) << c.name;
    EXPECT_TRUE(errors::Is(err, ErrRecursionTooDeep())) << c.name;
  }
  // Intersection looks one level below the last node for wildcards, so 998 keys is the longest
  // chain that passes. Subtraction descends only where both masks have a node, so 999 still pass.
  EXPECT_TRUE(IntersectDumb(Chain(998).get(), Chain(998).get()).ok());
  EXPECT_TRUE(Chain(999)->SubtractResetMask(Chain(999).get()).IsNil());
}

}  // namespace
}  // namespace tarvix::mask
