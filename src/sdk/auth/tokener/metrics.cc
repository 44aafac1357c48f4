/*
 * Forwards token events to the sink currently installed, adding the provider's type label. Each
 * recording helper takes its own reference through Load and calls the hook after the lock is
 * released, so a slow sink blocks no Store and a replaced sink lives until its running hooks
 * return. Load never returns null, so the helpers call the sink unchecked.
 */
#include "sdk/auth/tokener/metrics.h"

namespace tarvix::auth {
namespace {

const std::shared_ptr<Metrics>& discard() {
  // One sink for the whole process, built on first use; initialization of a local static is
  // thread-safe.
  static const std::shared_ptr<Metrics> sink = std::make_shared<DiscardMetrics>();
  return sink;
}

std::string label(const BearerTokener* self) {
  auto [type, ok] = TypeOfTokener(self);
  return ok ? type : "custom";
}

}  // namespace

void AtomicMetrics::Store(std::shared_ptr<Metrics> metrics) {
  std::lock_guard lock(mu_);
  // A null argument turns reporting off instead of leaving a null sink.
  metrics_ = metrics ? std::move(metrics) : discard();
}

std::shared_ptr<Metrics> AtomicMetrics::Load() const {
  std::lock_guard lock(mu_);
  return metrics_ ? metrics_ : discard();
}

int tokenAcquireAttempt(const Context& ctx, int attempt) {
  // An explicit attempt wins: 2 stays 2 whatever ctx holds, while 0 with 3 recorded in ctx gives
  // 3.
  if (attempt > 0) return attempt;
  const int recorded = AttemptFromContext(ctx);
  return recorded > 0 ? recorded : 1;
}

void AtomicMetrics::tokenAcquireError(const Context& ctx, const BearerTokener* self, std::chrono::nanoseconds took,
                                      int attempt) const {
  Load()->TokenAcquire(ctx, label(self), kResultError, took, tokenAcquireAttempt(ctx, attempt));
}

void AtomicMetrics::tokenAcquireSuccess(const Context& ctx, const BearerTokener* self, std::chrono::nanoseconds took,
                                        int attempt, const BearerToken& token,
                                        std::chrono::system_clock::time_point now) const {
  Load()->TokenAcquire(ctx, label(self), kResultSuccess, took, tokenAcquireAttempt(ctx, attempt));
  tokenLifetime(ctx, self, now, token);
}

void AtomicMetrics::tokenLifetime(const Context& ctx, const BearerTokener* self,
                                  std::chrono::system_clock::time_point now, const BearerToken& token) const {
  if (!token.HasExpiry()) return;
  auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(token.ExpiresAt - now);
  // An already expired token reports zero, never a negative lifetime.
  if (left < std::chrono::nanoseconds::zero()) left = std::chrono::nanoseconds::zero();
  Load()->TokenLifetime(ctx, label(self), left);
}

void AtomicMetrics::tokenRefresh(const Context& ctx, const BearerTokener* self, const std::string& result,
                                 std::chrono::nanoseconds took) const {
  // The last argument is the background flag: renewals recorded through this helper are reported
  // as background ones.
  Load()->TokenRefresh(ctx, label(self), result, took, true);
}

void AtomicMetrics::cacheHit(const Context& ctx, const BearerTokener* self) const {
  Load()->CacheHit(ctx, label(self));
}

void AtomicMetrics::cacheMiss(const Context& ctx, const BearerTokener* self, const std::string& result) const {
  Load()->CacheMiss(ctx, label(self), result);
}

void AtomicMetrics::cacheStore(const Context& ctx, const BearerTokener* self, const std::string& result) const {
  Load()->CacheStore(ctx, label(self), result);
}

void AtomicMetrics::cacheRefresh(const Context& ctx, const BearerTokener* self, const std::string& result) const {
  Load()->CacheRefresh(ctx, label(self), result);
}

void AtomicMetrics::cacheInvalidate(const Context& ctx, const BearerTokener* self) const {
  Load()->CacheInvalidate(ctx, label(self));
}

void metricsOption::apply(BearerTokener* tokener) const {
  applyToTokenerOrWrapped(tokener, [this](BearerTokener* t) {
    auto* setter = dynamic_cast<MetricsSetter*>(t);
    // false passes the option on to the wrapped provider; true stops at this one.
    if (setter == nullptr) return false;
    setter->SetMetrics(metrics_);
    return true;
  });
}

TokenerOption WithMetrics(std::shared_ptr<Metrics> metrics) {
  return std::make_shared<metricsOption>(std::move(metrics));
}

}  // namespace tarvix::auth
