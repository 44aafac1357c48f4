// The reader's metrics sink: the token and cache hooks of the providers it
// builds, plus configuration loads and credential resolutions.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "sdk/auth/tokener/metrics.h"

namespace tarvix::config {

class Metrics : public auth::Metrics {
 public:
  // source "file" or "preloaded"; result "success" or "error".
  virtual void ConfigLoad(const Context& ctx, const std::string& source, const std::string& result,
                          std::chrono::nanoseconds took) = 0;
  // source "env", "token-file", "imds", "federation", "service-account" or
  // "unknown".
  virtual void CredentialsResolve(const Context& ctx, const std::string& source, const std::string& result,
                                  std::chrono::nanoseconds took) = 0;
};

// A token metrics sink as a reader sink: the token and cache hooks go to it
// (nowhere when it is null), the reader's own hooks nowhere.
class ExpandedAuthMetrics : public Metrics {
 public:
  explicit ExpandedAuthMetrics(std::shared_ptr<auth::Metrics> authMetrics);
  void CacheHit(const Context& ctx, const std::string& type) override { m_->CacheHit(ctx, type); }
  void CacheInvalidate(const Context& ctx, const std::string& type) override { m_->CacheInvalidate(ctx, type); }
  void CacheMiss(const Context& ctx, const std::string& type, const std::string& r) override {
    m_->CacheMiss(ctx, type, r);
  }
  void CacheRefresh(const Context& ctx, const std::string& type, const std::string& r) override {
    m_->CacheRefresh(ctx, type, r);
  }
  void CacheStore(const Context& ctx, const std::string& type, const std::string& r) override {
    m_->CacheStore(ctx, type, r);
  }
  void TokenAcquire(const Context& ctx, const std::string& type, const std::string& r, std::chrono::nanoseconds took,
                    int attempt) override {
    m_->TokenAcquire(ctx, type, r, took, attempt);
  }
  void TokenLifetime(const Context& ctx, const std::string& type, std::chrono::nanoseconds d) override {
    m_->TokenLifetime(ctx, type, d);
  }
  void TokenRefresh(const Context& ctx, const std::string& type, const std::string& r, std::chrono::nanoseconds took,
                    bool background) override {
    m_->TokenRefresh(ctx, type, r, took, background);
  }
  void ConfigLoad(const Context&, const std::string&, const std::string&, std::chrono::nanoseconds) override {}
  void CredentialsResolve(const Context&, const std::string&, const std::string&, std::chrono::nanoseconds) override {}

 private:
  std::shared_ptr<auth::Metrics> m_;
};

}  // namespace tarvix::config
