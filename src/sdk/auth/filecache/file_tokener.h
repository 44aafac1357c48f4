// A token kept in a file by something outside the CLI (the profile key
// token-file): read on first use, again after the re-read period and after
// an authentication failure, so a replaced token is picked up.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>

#include "sdk/auth/tokener/log_value.h"
#include "sdk/auth/tokener/metrics.h"
#include "sdk/auth/tokener/tokener.h"

namespace tarvix::auth {

// Reads the file on every call.
class fileTokener : public BearerTokener, public TypedTokener, public MetricsSetter, public LogValuer {
 public:
  explicit fileTokener(std::string path) : path_(std::move(path)) {}
  Result<auth::BearerToken> BearerToken(const Context& ctx) override;
  // Success when the file now holds another token; the given error when it
  // holds the failed one.
  tarvix::Error HandleError(const Context& ctx, const auth::BearerToken& token, const tarvix::Error& err) override;
  std::string Type() const override { return "file"; }
  void SetMetrics(std::shared_ptr<Metrics> metrics) override { metrics_.Store(std::move(metrics)); }
  LogGroup LogValue() const override { return {{"type", "fileTokener"}, {"path", path_}}; }
  // The token the file holds now, held by the secrets registry.
  Result<auth::BearerToken> read() const;

 private:

  std::string path_;
  AtomicMetrics metrics_;
};

// The token read from the file, kept for the re-read period.
class FileTokener : public BearerTokener, public Wrapper, public MetricsSetter, public LogValuer {
 public:
  FileTokener(std::shared_ptr<fileTokener> tokener, std::chrono::nanoseconds refreshPeriod)
      : tokener_(std::move(tokener)), refreshPeriod_(refreshPeriod) {}
  Result<auth::BearerToken> BearerToken(const Context& ctx) override;
  tarvix::Error HandleError(const Context& ctx, const auth::BearerToken& token, const tarvix::Error& err) override;
  std::shared_ptr<BearerTokener> Unwrap() const override { return tokener_; }
  void SetMetrics(std::shared_ptr<Metrics> metrics) override;
  LogGroup LogValue() const override;

 private:
  std::shared_ptr<fileTokener> tokener_;
  mutable std::shared_mutex mu_;
  AtomicMetrics metrics_;
  std::optional<auth::BearerToken> token_;
  std::chrono::nanoseconds refreshPeriod_;
  std::chrono::steady_clock::time_point refreshAt_{};
  uint64_t generation_ = 0;
};

// path may start with "~" or "~/" (the home directory); "expand home: …"
// otherwise fails.
Result<std::shared_ptr<fileTokener>> newFileTokener(const std::string& path);
Result<std::shared_ptr<FileTokener>> NewFileTokener(const std::string& path, std::chrono::nanoseconds refreshPeriod,
                                                    const TokenerOptions& opts = {});

}  // namespace tarvix::auth
