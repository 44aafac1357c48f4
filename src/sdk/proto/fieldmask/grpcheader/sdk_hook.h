// Connects the reset-mask header to the SDK: every update call of every
// service client sends "X-ResetMask" computed from its request, unless the
// caller already put one on the context.
#pragma once

namespace tarvix::grpcheader {

// Called once at program start, before the first update call.
void RegisterSDKResetMaskHook();

}  // namespace tarvix::grpcheader
