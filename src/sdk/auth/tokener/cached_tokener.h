// Keeps the last token of a slow source (a token exchange) in memory, serves
// every request from it and renews it in the background before it expires.
// Concurrent acquisitions share one flight, so a burst of calls costs one
// exchange.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "sdk/auth/tokener/log_value.h"
#include "sdk/auth/tokener/metrics.h"
#include "sdk/auth/tokener/tokener.h"
#include "sdk/auth/tokener/wait.h"

namespace tarvix::auth {

using SystemClock = std::function<std::chrono::system_clock::time_point()>;

class CachedServiceTokener : public BearerTokener,
                             public Wrapper,
                             public Runnable,
                             public AcquisitionBudgetProvider,
                             public LoggerSetter,
                             public MetricsSetter,
                             public LogValuer,
                             public std::enable_shared_from_this<CachedServiceTokener> {
 public:
  // The cached token when there is one (also past its expiry: renewal is
  // the background loop's task), else a foreground acquisition.
  Result<auth::BearerToken> BearerToken(const Context& ctx) override;
  // Drops the rejected token (when it is the cached one) and returns the
  // wrapped provider's answer.
  tarvix::Error HandleError(const Context& ctx, const auth::BearerToken& token, const tarvix::Error& err) override;
  // The background renewal loop; returns ctx's error when ctx ends.
  tarvix::Error Run(const Context& ctx) override;
  std::shared_ptr<BearerTokener> Unwrap() const override { return tokener_; }
  std::pair<std::chrono::nanoseconds, bool> AcquisitionBudget() const override;
  void SetLogger(sdklog::Logger logger) override { logger_ = std::move(logger); }
  void SetMetrics(std::shared_ptr<Metrics> metrics) override;
  LogGroup LogValue() const override;

  // Test seams.
  void setClock(SystemClock now) { now_ = std::move(now); }
  void setRetry(std::chrono::nanoseconds initial, double multiplier, std::chrono::nanoseconds max) {
    initialRetry_ = initial;
    retryMultiplier_ = multiplier;
    maxRetry_ = max;
  }
  std::chrono::system_clock::time_point refreshAt() const;
  // The delay before the next background attempt after failures failures.
  std::chrono::nanoseconds retryDelay(int failures) const;
  // Called by an acquisition that joins a flight already under way, before
  // it waits for the flight's result.
  void setOnJoinFlight(std::function<void()> hook) { onJoinFlight_ = std::move(hook); }

 private:
  friend std::shared_ptr<CachedServiceTokener> NewCachedTokener(std::shared_ptr<BearerTokener>,
                                                                 const TokenerOptions&);
  struct Flight;
  explicit CachedServiceTokener(std::shared_ptr<BearerTokener> tokener);

  Result<auth::BearerToken> acquire(const Context& ctx, bool foreground);
  Result<auth::BearerToken> flightBody(const Context& starter, bool foreground);
  std::optional<auth::BearerToken> cached() const;

  sdklog::Logger logger_;
  AtomicMetrics metrics_;
  std::shared_ptr<BearerTokener> tokener_;
  double lifetime_ = 0.9;
  std::chrono::nanoseconds initialRetry_ = std::chrono::seconds(1);
  double retryMultiplier_ = 1.5;
  std::chrono::nanoseconds maxRetry_ = std::chrono::seconds(60);
  std::chrono::nanoseconds acquireTimeout_{0};
  Ticker ticker_;
  SystemClock now_;

  std::mutex flightMu_;
  std::shared_ptr<Flight> flight_;
  std::function<void()> onJoinFlight_;

  mutable std::shared_mutex mu_;
  std::optional<auth::BearerToken> cache_;
  std::chrono::system_clock::time_point refreshAt_{};
  int retryCount_ = 0;
};

std::shared_ptr<CachedServiceTokener> NewCachedTokener(std::shared_ptr<BearerTokener> tokener,
                                                       const TokenerOptions& opts = {});

// Runs the background loop of the first runnable provider down the stack in
// the calling task: (its result, true); (nil, false) at once when the stack
// has none.
std::pair<tarvix::Error, bool> RunAsyncTokener(const Context& ctx, const std::shared_ptr<BearerTokener>& tokener);

// Lets one BearerToken call of the wrapped provider run at a time (browser
// sign-ins of one process).
class InAppSyncTokener : public BearerTokener,
                         public Wrapper,
                         public AcquisitionBudgetProvider,
                         public MetricsSetter,
                         public LogValuer {
 public:
  explicit InAppSyncTokener(std::shared_ptr<BearerTokener> tokener) : tokener_(std::move(tokener)) {}
  Result<auth::BearerToken> BearerToken(const Context& ctx) override;
  tarvix::Error HandleError(const Context& ctx, const auth::BearerToken& token, const tarvix::Error& err) override {
    return tokener_->HandleError(ctx, token, err);
  }
  std::shared_ptr<BearerTokener> Unwrap() const override { return tokener_; }
  std::pair<std::chrono::nanoseconds, bool> AcquisitionBudget() const override {
    return WrappedAcquisitionBudget(tokener_);
  }
  void SetMetrics(std::shared_ptr<Metrics> metrics) override;
  LogGroup LogValue() const override;

 private:
  std::shared_ptr<BearerTokener> tokener_;
  std::mutex mu_;
};

std::shared_ptr<InAppSyncTokener> NewInAppSyncTokener(std::shared_ptr<BearerTokener> tokener);

}  // namespace tarvix::auth
