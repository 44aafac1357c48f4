// Retries of unary calls. Each attempt runs under its own time limit and,
// from the second on, tells the server which retry it is; all attempts share
// the context's metadata, so they carry the same idempotency key.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "base/context/context.h"
#include "sdk/pipeline/call.h"

namespace tarvix::pipeline {

inline constexpr std::string_view kRetryAttemptKey = "x-retry-attempt";

struct RetryConfig {
  // Attempts in all; 0 calls straight through with no retry handling.
  unsigned max = 0;
  // Limit of each attempt; zero for none.
  Clock::duration perRetryTimeout{};
  // Whether a failure is worth another attempt; by default ResourceExhausted
  // and Unavailable are.
  std::function<bool(const Error&)> retriable;
  // The wait before attempt n (n ≥ 1 counts the retries).
  std::function<Clock::duration(unsigned attempt)> backoff;
};

using RetryOption = std::function<void(RetryConfig&)>;

RetryOption WithMax(unsigned attempts);
RetryOption WithPerRetryTimeout(Clock::duration timeout);
RetryOption WithRetriable(std::function<bool(const Error&)> retriable);
RetryOption WithBackoff(std::function<Clock::duration(unsigned attempt)> backoff);

// base, spread evenly by ±jitter (a fraction of base).
std::function<Clock::duration(unsigned)> BackoffLinearWithJitter(Clock::duration base, double jitter);

// The defaults (no retries; 50 ms ±10 % between attempts) with opts applied
// in order.
RetryConfig ResolveRetryConfig(const std::vector<RetryOption>& opts);

UnaryInterceptor UnaryClientRetryInterceptor(std::vector<RetryOption> opts);

}  // namespace tarvix::pipeline
