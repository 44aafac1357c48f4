#include "sdk/proto/fieldmask/grpcheader/sdk_hook.h"

#include "base/text/strings.h"
#include "sdk/metadata/metadata.h"
#include "sdk/proto/fieldmask/grpcheader/reset_mask_header.h"
#include "sdk/services/reset_mask.h"

namespace tarvix::grpcheader {

void RegisterSDKResetMaskHook() {
  services::RegisterResetMaskHook([](const Context& ctx, const google::protobuf::Message& request) -> Result<Context> {
    std::string key = text::ToLower(kResetMaskHeader);
    if (const metadata::MD* md = metadata::OutgoingView(ctx); md != nullptr && md->count(key) != 0) return ctx;
    auto header = ResetMaskHeader(request);
    if (!header.ok()) return header.error();
    return metadata::AppendOutgoing(ctx, header->first, header->second);
  });
}

}  // namespace tarvix::grpcheader
