// What the SDK's generic call path does with each area's requests, as the
// rows state it: the parent-ID auto-fill from the profile, and the reset
// mask of updates sent once.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sdk/metadata/metadata.h"
#include "sdk/proto/fieldmask/grpcheader/sdk_hook.h"
#include "sdk/services/client.h"
#include "sdk/services/profile_sdk_test.h"
#include "testing/areas/rows.h"
#include "testing/areas/schema.h"

namespace tarvix::areas {
namespace {

namespace pb = google::protobuf;

// "/a.B/C" → "a.B.C".
std::string Dotted(std::string method) {
  method.erase(0, 1);
  method[method.rfind('/')] = '.';
  return method;
}

struct Call {
  std::unique_ptr<pb::Message> request, reply;
};

// The method's request from JSON and an empty reply; null messages (and a
// failure) for an unknown method or a request that does not decode.
Call MakeCall(const std::string& method, const std::string& json) {
  Call c;
  const pb::MethodDescriptor* m = Method(Dotted(method));
  EXPECT_NE(m, nullptr) << method;
  if (m == nullptr) return c;
  auto* factory = pb::MessageFactory::generated_factory();
  c.request.reset(factory->GetPrototype(m->input_type())->New());
  c.reply.reset(factory->GetPrototype(m->output_type())->New());
  if (!json.empty()) {
    auto st = pb::util::JsonStringToMessage(json, c.request.get());
    EXPECT_TRUE(st.ok()) << method << ": " << st.ToString();
  }
  return c;
}

TEST(AreaCalls, ParentIDFill) {
  grpcheader::RegisterSDKResetMaskHook();  // updates send their mask
  for (const AreaRows& area : AllAreas()) {
    for (const ParentFillRow& row : area.parentFill) {
      SCOPED_TRACE(area.area + ": " + row.name);
      auto cloud = services::testing::StartProfileCloud<>(row.parentID, row.tenantID);
      Call call = MakeCall(row.method, row.request);
      ASSERT_NE(call.request, nullptr);
      // The answer does not matter here, only what was sent.
      (void)services::InvokeMethod(*cloud.sdk, services::testing::bg(), row.method, *call.request, *call.reply, {});
      const auto calls = cloud.env.fake->CallsTo(row.method);
      ASSERT_EQ(calls.size(), 1u);
      const std::string& sent = calls[0].requestJSON;
      if (!row.want.empty()) EXPECT_NE(sent.find(row.want), std::string::npos) << sent;
      if (!row.unwanted.empty()) EXPECT_EQ(sent.find(row.unwanted), std::string::npos) << sent;
      EXPECT_EQ(cloud.sdk->Resolved(), std::vector<std::string>{Dotted(row.method).substr(0, Dotted(row.method).rfind('.'))})
          << "the call resolves its own service";
    }
  }
}

TEST(AreaCalls, UpdatesSendTheResetMaskOnce) {
  grpcheader::RegisterSDKResetMaskHook();
  for (const AreaRows& area : AllAreas()) {
    for (const ResetMaskRow& row : area.resetMasks) {
      SCOPED_TRACE(area.area + ": " + row.name);
      auto cloud = services::testing::StartProfileCloud<>();
      Call call = MakeCall(row.method, row.request);
      ASSERT_NE(call.request, nullptr);
      Context ctx = services::testing::bg();
      if (!row.callerMask.empty()) ctx = metadata::SetOutgoing(ctx, "X-ResetMask", row.callerMask);
      (void)services::InvokeMethod(*cloud.sdk, ctx, row.method, *call.request, *call.reply, {});
      const auto calls = cloud.env.fake->CallsTo(row.method);
      ASSERT_EQ(calls.size(), 1u);
      const auto masks = calls[0].Values("x-resetmask");
      ASSERT_EQ(masks.size(), 1u);
      if (!row.callerMask.empty()) EXPECT_EQ(masks[0], row.callerMask);
      if (!row.want.empty()) EXPECT_NE(masks[0].find(row.want), std::string::npos) << masks[0];
    }
  }
}

}  // namespace
}  // namespace tarvix::areas
