// One unary call as the SDK's pipeline sees it: every call of every service
// goes through one chain of interceptors over one generic invoker that sends
// serialized messages. An interceptor may change the context (metadata,
// deadline), call the next stage any number of times, or not call it at all.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/metadata/metadata.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::pipeline {

using Message = google::protobuf::Message;

// Per-call settings that travel with the call through the chain.
struct CallOptions {
  // Each map is replaced by the response's header (initial) metadata, and
  // each trailer map by its trailer metadata, of the last attempt made.
  std::vector<metadata::MD*> headerSinks;
  std::vector<metadata::MD*> trailerSinks;
  // Authentication: turned off for this call, or the authenticator to use.
  bool authDisabled = false;
  std::vector<std::string> authSelectors;
};

// A copy of opts that also captures the header metadata into md.
CallOptions WithHeaderCapture(const CallOptions& opts, metadata::MD* md);
// A copy of opts that also captures the trailer metadata into md.
CallOptions WithTrailerCapture(const CallOptions& opts, metadata::MD* md);

// The next stage of a call: fills reply on success.
using UnaryInvoker = std::function<Error(const Context& ctx, const std::string& method, const Message& request,
                                         Message& reply, const CallOptions& opts)>;

using UnaryInterceptor = std::function<Error(const Context& ctx, const std::string& method, const Message& request,
                                             Message& reply, const CallOptions& opts, const UnaryInvoker& next)>;

// The invoker behind interceptors, the first one outermost. Built once per
// connection; calling it allocates nothing for the chain itself.
UnaryInvoker Chain(const std::vector<UnaryInterceptor>& interceptors, UnaryInvoker invoker);

}  // namespace tarvix::pipeline
