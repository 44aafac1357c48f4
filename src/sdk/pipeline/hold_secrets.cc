#include "sdk/pipeline/hold_secrets.h"

#include "sdk/proto/redact/hold.h"

namespace tarvix::pipeline {

Error HoldSecretsInterceptor(const Context& ctx, const std::string& method, const Message& request, Message& reply,
                             const CallOptions& opts, const UnaryInvoker& next) {
  redact::HoldSent(request);
  Error err = next(ctx, method, request, reply, opts);
  // The secrets a reply carries (an access key's secret, a payload's value)
  // are held as it arrives, before the warnings of its trailers, the
  // records of the call and its output's notices can quote one.
  if (!err) redact::Hold(reply);
  return err;
}

}  // namespace tarvix::pipeline
