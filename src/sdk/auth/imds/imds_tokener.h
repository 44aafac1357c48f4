// Access tokens of a virtual machine's service account, fetched from the
// metadata service's token endpoint over plain HTTP, retrying briefly on
// throttling and server errors. Nothing is kept between calls.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/http/client.h"
#include "sdk/auth/tokener/log_value.h"
#include "sdk/auth/tokener/metrics.h"
#include "sdk/auth/tokener/tokener.h"

namespace tarvix::auth {

class IMDSTokenizer : public BearerTokener,
                      public TypedTokener,
                      public LoggerSetter,
                      public MetricsSetter,
                      public LogValuer {
 public:
  IMDSTokenizer(std::string endpoint, std::shared_ptr<http::Client> client);
  Result<auth::BearerToken> BearerToken(const Context& ctx) override;
  // Fetches again: success when the service now hands out another token.
  tarvix::Error HandleError(const Context& ctx, const auth::BearerToken& token, const tarvix::Error& err) override;
  std::string Type() const override { return "imds"; }
  void SetLogger(sdklog::Logger logger) override { logger_ = std::move(logger); }
  void SetMetrics(std::shared_ptr<Metrics> metrics) override { metrics_.Store(std::move(metrics)); }
  LogGroup LogValue() const override { return {{"type", "IMDSTokenizer"}, {"endpoint", endpoint_}}; }

  void setBackoff(std::chrono::nanoseconds base) { baseBackoff_ = base; }

 private:
  AtomicMetrics metrics_;
  sdklog::Logger logger_;
  std::string endpoint_;
  std::shared_ptr<http::Client> client_;
  std::chrono::nanoseconds baseBackoff_ = std::chrono::milliseconds(200);
  int maxAttempts_ = 3;
};

// "empty IMDS endpoint" without an endpoint. client null: the process's
// default HTTP client.
Result<std::shared_ptr<IMDSTokenizer>> NewIMDSTokenizer(const std::string& endpoint, const TokenerOptions& opts = {},
                                                        std::shared_ptr<http::Client> client = nullptr);

// Status 429 and 5xx may be retried.
bool IsRetryableMetadataStatus(int status);

}  // namespace tarvix::auth
