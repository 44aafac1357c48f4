// The reset-mask header of update calls. The field-mask library computes it
// from the request; it registers its function here at program start so that
// every update call of every service client sends the header.
#pragma once

#include <functional>

#include "base/context/context.h"
#include "base/errors/errors.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::services {

// ctx unchanged when its outgoing metadata already holds the reset mask,
// else ctx with the mask that request implies.
using ResetMaskHook = std::function<Result<Context>(const Context& ctx, const google::protobuf::Message& request)>;

void RegisterResetMaskHook(ResetMaskHook hook);

// Applies the registered hook. Without one an update cannot say which fields
// it resets, so the call is refused rather than sent incomplete.
Result<Context> EnsureResetMask(const Context& ctx, const google::protobuf::Message& request);

}  // namespace tarvix::services
