#include "sdk/pipeline/hold_secrets.h"

#include "sdk/proto/redact/hold.h"

namespace tarvix::pipeline {

Error HoldSecretsInterceptor(const Context& ctx, const std::string& method, const Message& request, Message& reply,
                             const CallOptions& opts, const UnaryInvoker& next) {
  redact::Hold(request);
  return next(ctx, method, request, reply, opts);
}

}  // namespace tarvix::pipeline
