/*
 * Checks the written form of masks from three sides: hand-built trees against their exact text,
 * chains on both sides of the depth limit, and texts that must survive reading and writing
 * unchanged. Trees are built directly where a case needs something special, such as a null entry.
 */
#include <gtest/gtest.h>

#include "sdk/proto/fieldmask/mask/mask.h"
#include "sdk/proto/fieldmask/mask/mask_testing.h"
#include "sdk/proto/fieldmask/mask/parse.h"

namespace tarvix::mask {
namespace {

using testing::Chain;
using testing::ChainPrefix;
using testing::M;
using testing::T;

// A null any means no wildcard, whereas New() passed there makes the wildcard a leaf.
MaskPtr Keys(std::initializer_list<std::pair<FieldKey, MaskPtr>> parts, MaskPtr any = nullptr) {
  MaskPtr m = New();
  m->Any = std::move(any);
  for (const auto& [k, v] : parts) m->FieldParts[k] = v;
  return m;
}

TEST(MarshalTest, CanonicalText) {
  struct Case {
    std::string name;
    MaskPtr mask;
    std::string want;
  };
  // Elements are sorted as finished text, so a quoted key comes first because the quote is a lower
  // byte than the asterisk, digits and letters.
  const Case cases[] = {
      {"quoted key first, group", Keys({{"a", New()}, {"b", Keys({{"c", New()}, {"d", New()}})}, {"x y", New()}}),
       R"("x y",a,b.(c,d))"},
      {"wildcard", Keys({{"name", New()}}, Keys({{"id", New()}})), "*.id,name"},
      {"wildcard leaf in a group", Keys({{"spec", Keys({{"a", Keys({{"b", New()}})}}, New())}}), "spec.(*,a.b)"},
      {"chain then group", Keys({{"a", Keys({{"b", Keys({{"c", New()}, {"d", New()}})}})}}), "a.b.(c,d)"},
      {"byte order", Keys({{"Name", New()}, {"a", New()}, {"x y", New()}, {"_u", New()}, {"9", New()}},
                          Keys({{"id", New()}})),
       R"("x y",*.id,9,Name,_u,a)"},
      {"asterisk key and empty key", Keys({{"*", New()}, {"", New()}}, New()), R"("","*",*)"},
      {"null keys skipped", Keys({{"a", nullptr}, {"b", New()}}), "b"},
      {"empty", New(), ""},
  };
  for (const auto& c : cases) {
    auto text = c.mask->Marshal();
    ASSERT_TRUE(text.ok()) << c.name;
    EXPECT_EQ(*text, c.want) << c.name;
    EXPECT_EQ(c.mask->String(), "Mask<" + c.want + ">") << c.name;
  }
}

TEST(MarshalTest, DepthLimit) {
  // A chain of 999 keys puts its leaf at depth 999, the last one accepted; one more key fails, and
  // every key on the way shows up in the message.
  EXPECT_TRUE(Chain(999)->Marshal().ok());
  auto failed = Chain(1000)->Marshal();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().Message(), ChainPrefix(0, 1000, ": ") + "recursion too deep");
  EXPECT_EQ(Chain(1000)->String(), "Mask<not-marshalable " + failed.error().Message() + ">");
}

TEST(MarshalTest, RoundTrip) {
  // Each text is already sorted, grouped and escaped the way the writer does it, for instance with
  // lower-case hex digits; otherwise the comparison below would fail.
  const char* texts[] = {
      "a.b,c",
      R"(labels."app.kubernetes.io/name",spec.("x y",*.id))",
      R"("*","\u003c\u003e\u0026",*.("",a),b.(c.(d,e),f))",
      R"("a\"b","ключ"."\n\t")",
      "*.*.*",
      "0.1.2,10",
  };
  for (const char* text : texts) {
    MaskPtr m = M(text);
    auto written = m->Marshal();
    ASSERT_TRUE(written.ok()) << text;
    EXPECT_EQ(*written, text) << "canonical texts write back unchanged";
    EXPECT_TRUE(Equal(M(*written).get(), m.get())) << text;
  }
  // Not canonical: the shared key a is written once, with its sub-keys in a group.
  EXPECT_EQ(T(M("a.b,a.c")), "a.(b,c)");
  EXPECT_EQ(T(M(R"("\u002a")")), R"("*")") << "an asterisk key is not the wildcard";
  EXPECT_EQ(M(R"("*")")->Any, nullptr);
}

}  // namespace
}  // namespace tarvix::mask
