// What token providers report: acquisitions, lifetimes, cache hits and
// misses, renewals. A sink is pluggable; the command-line program installs
// none, so every hook reaches the discarding sink.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "base/context/context.h"
#include "sdk/auth/bearer_token.h"
#include "sdk/auth/tokener/tokener.h"

namespace tarvix::auth {

inline constexpr const char* kResultSuccess = "success";
inline constexpr const char* kResultError = "error";

// Every type argument is the provider's type label; every result is
// "success" or "error". Hooks are called concurrently.
class Metrics {
 public:
  virtual ~Metrics() = default;
  virtual void CacheHit(const Context& ctx, const std::string& type) = 0;
  virtual void CacheInvalidate(const Context& ctx, const std::string& type) = 0;
  virtual void CacheMiss(const Context& ctx, const std::string& type, const std::string& result) = 0;
  virtual void CacheRefresh(const Context& ctx, const std::string& type, const std::string& result) = 0;
  virtual void CacheStore(const Context& ctx, const std::string& type, const std::string& result) = 0;
  virtual void TokenAcquire(const Context& ctx, const std::string& type, const std::string& result,
                            std::chrono::nanoseconds took, int attempt) = 0;
  virtual void TokenLifetime(const Context& ctx, const std::string& type, std::chrono::nanoseconds lifetime) = 0;
  virtual void TokenRefresh(const Context& ctx, const std::string& type, const std::string& result,
                            std::chrono::nanoseconds took, bool background) = 0;
};

class DiscardMetrics : public Metrics {
 public:
  void CacheHit(const Context&, const std::string&) override {}
  void CacheInvalidate(const Context&, const std::string&) override {}
  void CacheMiss(const Context&, const std::string&, const std::string&) override {}
  void CacheRefresh(const Context&, const std::string&, const std::string&) override {}
  void CacheStore(const Context&, const std::string&, const std::string&) override {}
  void TokenAcquire(const Context&, const std::string&, const std::string&, std::chrono::nanoseconds, int) override {}
  void TokenLifetime(const Context&, const std::string&, std::chrono::nanoseconds) override {}
  void TokenRefresh(const Context&, const std::string&, const std::string&, std::chrono::nanoseconds,
                    bool) override {}
};

// The sink a provider holds; replaced atomically while tokens are being
// acquired. The recording helpers label each hook with the provider's type
// ("custom" when its stack has no typed provider).
class AtomicMetrics {
 public:
  void Store(std::shared_ptr<Metrics> metrics);
  // The stored sink, or the discarding one.
  std::shared_ptr<Metrics> Load() const;

  void tokenAcquireError(const Context& ctx, const BearerTokener* self, std::chrono::nanoseconds took,
                         int attempt) const;
  void tokenAcquireSuccess(const Context& ctx, const BearerTokener* self, std::chrono::nanoseconds took,
                           int attempt, const BearerToken& token, std::chrono::system_clock::time_point now) const;
  void tokenLifetime(const Context& ctx, const BearerTokener* self, std::chrono::system_clock::time_point now,
                     const BearerToken& token) const;
  void tokenRefresh(const Context& ctx, const BearerTokener* self, const std::string& result,
                    std::chrono::nanoseconds took) const;
  void cacheHit(const Context& ctx, const BearerTokener* self) const;
  void cacheMiss(const Context& ctx, const BearerTokener* self, const std::string& result) const;
  void cacheStore(const Context& ctx, const BearerTokener* self, const std::string& result) const;
  void cacheRefresh(const Context& ctx, const BearerTokener* self, const std::string& result) const;
  void cacheInvalidate(const Context& ctx, const BearerTokener* self) const;

 private:
  mutable std::mutex mu_;
  std::shared_ptr<Metrics> metrics_;
};

// attempt when above zero; else the attempt recorded in ctx when positive;
// else 1.
int tokenAcquireAttempt(const Context& ctx, int attempt);

// Installs m on the first provider from the top that takes metrics.
class metricsOption : public Option {
 public:
  explicit metricsOption(std::shared_ptr<Metrics> metrics) : metrics_(std::move(metrics)) {}
  void apply(BearerTokener* tokener) const override;

 private:
  std::shared_ptr<Metrics> metrics_;
};
TokenerOption WithMetrics(std::shared_ptr<Metrics> metrics);

}  // namespace tarvix::auth
