/*
 * Registers the hook, then checks through the services' EnsureResetMask that a partial message
 * puts its mask into the outgoing metadata, and that a mask already set there by the caller stays
 * as it was.
 */
#include "sdk/proto/fieldmask/grpcheader/sdk_hook.h"

#include <gtest/gtest.h>

#include "sdk/metadata/metadata.h"
#include "sdk/proto/fieldmask/protobuf/proto_testing.h"
#include "sdk/services/reset_mask.h"

namespace tarvix::grpcheader {
namespace {

using fieldmask::testdata::Leaf;

TEST(SDKResetMaskHookTest, UpdatesCarryTheMaskUnlessOneIsThere) {
  RegisterSDKResetMaskHook();
  // Only a is set; the expected mask "b,status" names fields that were not, and leaves a out.
  Leaf partial = fieldmask::testing::P<Leaf>(R"(a: "x")");

  auto ctx = services::EnsureResetMask(Context::Background(), partial);
  ASSERT_TRUE(ctx.ok()) << ctx.error().Message();
  auto md = metadata::OutgoingFromContext(*ctx);
  ASSERT_EQ(md.count("x-resetmask"), 1u);
  EXPECT_EQ(md["x-resetmask"], (std::vector<std::string>{"b,status"}));

  Context given = metadata::SetOutgoing(Context::Background(), "x-resetmask", "a");
  auto kept = services::EnsureResetMask(given, partial);
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(metadata::OutgoingFromContext(*kept)["x-resetmask"], (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace tarvix::grpcheader
