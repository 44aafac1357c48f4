#include "sdk/pipeline/retry.h"

#include <string>

#include "base/random/random.h"
#include "sdk/status/status.h"

namespace tarvix::pipeline {
namespace {

bool defaultRetriable(const Error& err) {
  auto code = status::CodeFromError(err);
  return code && (*code == status::Code::ResourceExhausted || *code == status::Code::Unavailable);
}

bool isContextError(const Error& err) {
  auto code = status::CodeFromError(err);
  return code && (*code == status::Code::DeadlineExceeded || *code == status::Code::Canceled);
}

// The end of the caller's context while waiting between attempts, as the
// status a call cut short by it would have.
Error contextStatusError(const Error& ctxErr) {
  const auto code = errors::Is(ctxErr, ContextDeadlineExceededError()) ? status::Code::DeadlineExceeded
                                                                       : status::Code::Canceled;
  return status::NewError(code, ctxErr.Message());
}

}  // namespace

RetryOption WithMax(unsigned attempts) {
  return [attempts](RetryConfig& c) { c.max = attempts; };
}

RetryOption WithPerRetryTimeout(Clock::duration timeout) {
  return [timeout](RetryConfig& c) { c.perRetryTimeout = timeout; };
}

RetryOption WithRetriable(std::function<bool(const Error&)> retriable) {
  return [retriable = std::move(retriable)](RetryConfig& c) { c.retriable = retriable; };
}

RetryOption WithBackoff(std::function<Clock::duration(unsigned)> backoff) {
  return [backoff = std::move(backoff)](RetryConfig& c) { c.backoff = backoff; };
}

std::function<Clock::duration(unsigned)> BackoffLinearWithJitter(Clock::duration base, double jitter) {
  return [base, jitter](unsigned) {
    const double r = random::RandomUint32() / 4294967296.0;  // [0, 1)
    const double factor = 1 + jitter * (2 * r - 1);
    return std::chrono::duration_cast<Clock::duration>(base * factor);
  };
}

RetryConfig ResolveRetryConfig(const std::vector<RetryOption>& opts) {
  RetryConfig c;
  c.retriable = defaultRetriable;
  c.backoff = BackoffLinearWithJitter(std::chrono::milliseconds(50), 0.10);
  for (const auto& o : opts) o(c);
  if (!c.retriable) c.retriable = defaultRetriable;
  return c;
}

UnaryInterceptor UnaryClientRetryInterceptor(std::vector<RetryOption> opts) {
  return [config = ResolveRetryConfig(opts)](const Context& ctx, const std::string& method, const Message& request,
                                             Message& reply, const CallOptions& callOpts,
                                             const UnaryInvoker& next) -> Error {
    if (config.max == 0) return next(ctx, method, request, reply, callOpts);
    Error last;
    for (unsigned attempt = 0; attempt < config.max; ++attempt) {
      Context attemptCtx = ctx;
      if (attempt > 0) {
        if (ctx.WaitDone(config.backoff(attempt))) return contextStatusError(ctx.Err());
        attemptCtx = metadata::SetOutgoing(ctx, kRetryAttemptKey, std::to_string(attempt));
      }
      CancelFunc cancel;
      if (config.perRetryTimeout > Clock::duration::zero()) {
        std::tie(attemptCtx, cancel) = attemptCtx.WithTimeout(config.perRetryTimeout);
      }
      last = next(attemptCtx, method, request, reply, callOpts);
      if (cancel) cancel();
      if (!last) return last;
      if (isContextError(last)) {
        if (ctx.Err()) return last;
        if (config.perRetryTimeout > Clock::duration::zero()) continue;
      }
      if (!config.retriable(last)) return last;
    }
    return last;
  };
}

}  // namespace tarvix::pipeline
