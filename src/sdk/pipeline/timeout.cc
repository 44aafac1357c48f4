#include "sdk/pipeline/timeout.h"

#include "sdk/status/status.h"

namespace tarvix::pipeline {

Error NewTimeoutError(const Error& wrapped) {
  if (!wrapped) return Error();
  return Error(std::make_shared<TimeoutError>(wrapped));
}

bool IsDeadlineExceeded(const Error& err) {
  if (errors::Is(err, ContextDeadlineExceededError())) return true;
  auto code = status::CodeFromError(err);
  return code && *code == status::Code::DeadlineExceeded;
}

UnaryInterceptor UnaryClientTimeoutInterceptor(Clock::duration limit) {
  return [limit](const Context& ctx, const std::string& method, const Message& request, Message& reply,
                 const CallOptions& opts, const UnaryInvoker& next) -> Error {
    auto [limited, cancel] = ctx.WithTimeout(limit);
    Error err = next(limited, method, request, reply, opts);
    const bool ours = err && IsDeadlineExceeded(err) && limited.Err() && !ctx.Err();
    cancel();
    return ours ? NewTimeoutError(err) : err;
  };
}

}  // namespace tarvix::pipeline
