// Puts the token cache file in front of a slow or interactive provider: a
// valid cached token is served from the file, an empty or expired one is
// renewed through the wrapped provider and written back, so tokens survive
// the process and are shared with the user's other processes.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "sdk/auth/filecache/token_cache.h"
#include "sdk/auth/tokener/log_value.h"
#include "sdk/auth/tokener/metrics.h"
#include "sdk/auth/tokener/tokener.h"

namespace tarvix::auth {

class RenewableFileCachedTokener : public NamedTokener,
                                   public Wrapper,
                                   public AcquisitionBudgetProvider,
                                   public LoggerSetter,
                                   public MetricsSetter,
                                   public LogValuer {
 public:
  explicit RenewableFileCachedTokener(std::shared_ptr<NamedTokener> tokener);

  Result<auth::BearerToken> BearerToken(const Context& ctx) override;
  // Takes a newer token another process wrote to the file; otherwise removes
  // the failed one and returns the wrapped provider's answer.
  tarvix::Error HandleError(const Context& ctx, const auth::BearerToken& token, const tarvix::Error& err) override;
  std::string Name() const override { return name_; }
  std::shared_ptr<BearerTokener> Unwrap() const override { return tokener_; }
  std::pair<std::chrono::nanoseconds, bool> AcquisitionBudget() const override {
    return WrappedAcquisitionBudget(tokener_);
  }
  void SetLogger(sdklog::Logger logger) override;
  void SetMetrics(std::shared_ptr<Metrics> metrics) override;
  LogGroup LogValue() const override;

  // The cache file to use instead of the default one (tests).
  void setCacheFileName(std::string path) { cacheFileName_ = std::move(path); }

 private:
  tarvix::Error initCache();
  void setLoggerAttributes();

  // One BearerToken or HandleError at a time: the throttled cache keeps an
  // unguarded in-memory copy.
  std::mutex mu_;
  std::string cacheFileName_;
  std::chrono::nanoseconds throttle_ = std::chrono::minutes(5);
  std::optional<throttledTokenCache> cache_;
  std::shared_ptr<NamedTokener> tokener_;
  sdklog::Logger baseLogger_;
  sdklog::Logger logger_;
  std::string name_;
  AtomicMetrics metrics_;
};

std::shared_ptr<RenewableFileCachedTokener> NewFileCacheTokener(std::shared_ptr<NamedTokener> tokener,
                                                                const TokenerOptions& opts = {});

}  // namespace tarvix::auth
