/*
 * Builds the chain of stages a unary call passes through, and derives call options that capture
 * response metadata.
 */
#include "sdk/pipeline/call.h"

namespace tarvix::pipeline {

// Only the pointer is stored, so md must outlive every call made with the returned options.
CallOptions WithHeaderCapture(const CallOptions& opts, metadata::MD* md) {
  CallOptions out = opts;
  out.headerSinks.push_back(md);
  return out;
}

CallOptions WithTrailerCapture(const CallOptions& opts, metadata::MD* md) {
  CallOptions out = opts;
  out.trailerSinks.push_back(md);
  return out;
}

UnaryInvoker Chain(const std::vector<UnaryInterceptor>& interceptors, UnaryInvoker invoker) {
  UnaryInvoker next = std::move(invoker);
  for (auto it = interceptors.rbegin(); it != interceptors.rend(); ++it) {
    next = [interceptor = *it, inner = std::move(next)](const Context& ctx, const std::string& method,
                                                       const Message& request, Message& reply,
                                                       const CallOptions& opts) {
      return interceptor(ctx, method, request, reply, opts, inner);
    };
  }
  return next;
}

}  // namespace tarvix::pipeline
