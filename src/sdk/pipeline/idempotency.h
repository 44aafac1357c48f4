// The idempotency key: every unary call carries one random key per logical
// call, so a service can recognise a retried attempt of a call it has
// already carried out. A key already in the context is kept, which lets a
// caller make its own repeated calls idempotent.
#pragma once

#include <string>
#include <string_view>

#include "base/context/context.h"
#include "sdk/pipeline/call.h"

namespace tarvix::pipeline {

inline constexpr std::string_view kIdempotencyKey = "x-idempotency-key";

// ctx with the key set to key alone in a copy of its outgoing metadata.
Context AddCustomIdempotencyKeyToOutgoingContext(const Context& ctx, std::string key);
// The same with a new random UUID (version 4). Fails with "generate key: …"
// when the random source fails.
Result<Context> AddNewIdempotencyKeyToOutgoingContext(const Context& ctx);
// ctx unchanged when it already carries a key, else with a new one.
Result<Context> EnsureIdempotencyKeyInOutgoingContext(const Context& ctx);

// Ensures a key, then passes the call on; "idempotency key: …" and no call
// when no key can be made.
Error IdempotencyKeyInterceptor(const Context& ctx, const std::string& method, const Message& request,
                                Message& reply, const CallOptions& opts, const UnaryInvoker& next);

}  // namespace tarvix::pipeline
