#include "sdk/proto/fieldmask/grpcheader/reset_mask_header.h"

#include <gtest/gtest.h>

#include "sdk/proto/fieldmask/mask/mask_testing.h"
#include "sdk/proto/fieldmask/protobuf/proto_testing.h"

namespace tarvix::grpcheader {
namespace {

using fieldmask::testing::P;
using fieldmask::testdata::Leaf;
using fieldmask::testdata::Resource;
using mask::testing::M;
using Pair = std::pair<std::string, std::string>;

TEST(ResetMaskHeaderTest, NameAndValue) {
  using fieldmask::testdata::Spec;
  auto nested = ResetMaskHeader(P<Spec>(R"(size: 3 leaf { a: "x" })"));
  ASSERT_TRUE(nested.ok()) << nested.error().Message();
  EXPECT_EQ(*nested, (Pair{"x-resetmask", "leaf.(b,status),name"}));

  auto empty = ResetMaskHeader(P<Leaf>(R"(a: "x" b: "y" status: "z")"));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, (Pair{"x-resetmask", ""})) << "every field set: an empty value, still sent";

  auto lists = ResetMaskHeader(P(R"(items { a: "x" } items { b: "y" } children { key: "k" value {} })"));
  ASSERT_TRUE(lists.ok());
  EXPECT_NE(lists->second.find("children.*.(a,b,status),"), std::string::npos) << lists->second;
  EXPECT_NE(lists->second.find(",items.*.(a,b,status),"), std::string::npos) << lists->second;

  auto byName = MaskHeader("X-Custom-Mask", *M(R"(spec.(*,a.b),"x y")"));
  ASSERT_TRUE(byName.ok());
  EXPECT_EQ(*byName, (Pair{"x-custom-mask", "\"x y\",spec.(*,a.b)"}));
}

TEST(ResetMaskHeaderTest, Metadata) {
  Leaf allSet = P<Leaf>(R"(a: "x" b: "y" status: "z")");
  Leaf partial = P<Leaf>(R"(a: "x")");

  Metadata md;
  ASSERT_TRUE(EnsureMessageResetMaskInMetadata(md, partial).IsNil());
  EXPECT_EQ(md, (Metadata{{"x-resetmask", "b,status"}}));
  ASSERT_TRUE(EnsureMessageResetMaskInMetadata(md, allSet).IsNil());
  EXPECT_EQ(md, (Metadata{{"x-resetmask", "b,status"}})) << "a mask already there is kept";

  Metadata callers{{"X-RESETMASK", "name"}};
  ASSERT_TRUE(EnsureMessageResetMaskInMetadata(callers, partial).IsNil());
  EXPECT_EQ(callers, (Metadata{{"X-RESETMASK", "name"}})) << "names compare in any letter case";

  Metadata empty{{"x-resetmask", ""}};
  ASSERT_TRUE(EnsureMessageResetMaskInMetadata(empty, partial).IsNil());
  EXPECT_EQ(empty.size(), 1u) << "an empty value counts";

  Metadata twice;
  ASSERT_TRUE(AddMaskToMetadata(twice, kResetMaskHeader, *M("a.b")).IsNil());
  ASSERT_TRUE(AddMaskToMetadata(twice, kResetMaskHeader, *M("*.c")).IsNil());
  ASSERT_TRUE(AddMessageResetMaskToMetadata(twice, allSet).IsNil());
  std::vector<std::string> values;
  for (auto [it, end] = twice.equal_range("x-resetmask"); it != end; ++it) values.push_back(it->second);
  EXPECT_EQ(values, (std::vector<std::string>{"a.b", "*.c", ""})) << "every value travels, in order";
  EXPECT_TRUE(IsInMetadata(twice, "X-ResetMask"));
  EXPECT_FALSE(IsInMetadata(Metadata{{"x-other", "v"}}, kResetMaskHeader));
}

// gRPC sends header values of printable ASCII only; the text form writes
// keys past ASCII, and DEL, as they are. Such a mask is refused naming the
// first path to a leaf that has such a key on its way.
TEST(ResetMaskHeaderTest, MasksAHeaderCannotCarry) {
  struct Case {
    std::string mask;
    std::string path;  // the path refused; empty: sent as it is written
  };
  const std::vector<Case> cases = {
      {R"(metadata.labels."ü☃")", R"(metadata.labels."ü☃")"},
      {R"(a."x\u007fy")", "a.\"x\x7fy\""},
      {R"(a.("é".(c,b),d))", R"(a."é".b)"},
      {R"(*."ü",z)", R"(*."ü")"},
      {R"(b,"\u0080")", "\"\u0080\""},
      {R"(a."x\ny\u0001",b."x y")", ""},
      {R"(a.b)", ""},
  };
  for (const Case& c : cases) {
    auto mask = M(c.mask);
    ASSERT_NE(mask, nullptr) << c.mask;
    Metadata md{{"x-other", "v"}};
    Error added = AddMaskToMetadata(md, kResetMaskHeader, *mask);
    Error checked = CheckSendable(kResetMaskHeader, *mask);
    if (c.path.empty()) {
      EXPECT_TRUE(added.IsNil()) << c.mask << ": " << added.Message();
      EXPECT_TRUE(checked.IsNil()) << c.mask << ": " << checked.Message();
      EXPECT_EQ(md.size(), 2u) << c.mask;
      continue;
    }
    const std::string want =
        "cannot send the path " + c.path + " in the X-ResetMask header: a header value holds printable ASCII only";
    EXPECT_EQ(added.Message(), want) << c.mask;
    EXPECT_EQ(checked.Message(), want) << c.mask;
    EXPECT_TRUE(errors::Is(added, ErrUnsendableMask())) << c.mask;
    EXPECT_EQ(md, (Metadata{{"x-other", "v"}})) << c.mask;
  }
}

TEST(ResetMaskHeaderTest, ErrorsLeaveTheMetadata) {
  Metadata md{{"x-other", "v"}};
  Error marshal = AddMaskToMetadata(md, kResetMaskHeader, *mask::testing::Chain(1000));
  EXPECT_EQ(marshal.Message().rfind("failed to marshal mask: k0: k1: ", 0), 0u) << marshal.Message();
  Resource deep = fieldmask::testing::Nested(1000);
  Error message = EnsureMessageResetMaskInMetadata(md, deep);
  EXPECT_EQ(message.Message().rfind("failed to get mask from message: failed to collect modification mask: Resource: ",
                                    0),
            0u)
      << message.Message();
  EXPECT_TRUE(errors::Is(message, mask::ErrRecursionTooDeep()));
  EXPECT_EQ(md, (Metadata{{"x-other", "v"}}));
}

}  // namespace
}  // namespace tarvix::grpcheader
