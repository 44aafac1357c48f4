/*
 * Puts an idempotency key into the outgoing metadata before a call goes further down the chain.
 * The interceptor makes at most one key per pass, so attempts share a key only when the retrying
 * happens in a later stage.
 */
#include "sdk/pipeline/idempotency.h"

#include "base/random/random.h"

namespace tarvix::pipeline {

Context AddCustomIdempotencyKeyToOutgoingContext(const Context& ctx, std::string key) {
  return metadata::SetOutgoing(ctx, kIdempotencyKey, std::move(key));
}

Result<Context> AddNewIdempotencyKeyToOutgoingContext(const Context& ctx) {
  auto key = random::NewUUIDv4();
  if (!key) return errors::Wrap(key.error(), "generate key");
  return AddCustomIdempotencyKeyToOutgoingContext(ctx, std::move(*key));
}

Result<Context> EnsureIdempotencyKeyInOutgoingContext(const Context& ctx) {
  if (const metadata::MD* md = metadata::OutgoingView(ctx)) {
    auto it = md->find(kIdempotencyKey);
    // An entry with an empty value list counts as no key; the text of a present value is not
    // examined.
    if (it != md->end() && !it->second.empty()) return ctx;
  }
  return AddNewIdempotencyKeyToOutgoingContext(ctx);
}

Error IdempotencyKeyInterceptor(const Context& ctx, const std::string& method, const Message& request,
                                Message& reply, const CallOptions& opts, const UnaryInvoker& next) {
  auto keyed = EnsureIdempotencyKeyInOutgoingContext(ctx);
  // Returns before next, so no call goes out without a key.
  if (!keyed) return errors::Wrap(keyed.error(), "idempotency key");
  return next(*keyed, method, request, reply, opts);
}

}  // namespace tarvix::pipeline
