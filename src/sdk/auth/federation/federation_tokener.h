// The tokener of a federation profile: one browser sign-in per request for a
// token, under a 10-minute limit. Caching belongs to the file cache above.
#pragma once

#include <memory>
#include <string>

#include "base/io/io.h"
#include "sdk/auth/tokener/log_value.h"
#include "sdk/auth/tokener/metrics.h"
#include "sdk/auth/tokener/tokener.h"

namespace tarvix::auth {

class FederationTokener : public NamedTokener,
                          public TypedTokener,
                          public AcquisitionBudgetProvider,
                          public LoggerSetter,
                          public MetricsSetter,
                          public LogValuer {
 public:
  FederationTokener(std::string clientID, std::string federationEndpoint, std::string federationID,
                    std::string profileName);
  Result<auth::BearerToken> BearerToken(const Context& ctx) override;
  // A rejected token is dropped by the layers above; the next request signs
  // in anew.
  tarvix::Error HandleError(const Context&, const auth::BearerToken&, const tarvix::Error&) override {
    return tarvix::Error();
  }
  std::pair<std::chrono::nanoseconds, bool> AcquisitionBudget() const override { return {authTimeout_, true}; }
  // "federation/<endpoint>/<federation ID>/<profile>"
  std::string Name() const override;
  std::string Type() const override { return "federation"; }
  void SetLogger(sdklog::Logger logger) override;
  void SetMetrics(std::shared_ptr<Metrics> metrics) override { metrics_.Store(std::move(metrics)); }
  LogGroup LogValue() const override;

  void setWriter(std::shared_ptr<io::Writer> writer) {
    writer_ = std::move(writer);
    applyLoggerAttributes();
  }
  void setNoBrowserOpen(bool noBrowserOpen) {
    noBrowserOpen_ = noBrowserOpen;
    applyLoggerAttributes();
  }
  bool noBrowserOpen() const { return noBrowserOpen_; }
  const sdklog::Logger& logger() const { return logger_; }

 private:
  void applyLoggerAttributes();

  AtomicMetrics metrics_;
  sdklog::Logger baseLogger_;
  sdklog::Logger logger_;
  std::shared_ptr<io::Writer> writer_;
  std::string clientID_;
  std::string federationID_;
  std::string federationEndpoint_;
  std::string profileName_;
  bool noBrowserOpen_ = false;
  std::chrono::nanoseconds authTimeout_ = std::chrono::minutes(10);
};

std::shared_ptr<FederationTokener> NewFederationTokener(const std::string& clientID,
                                                        const std::string& federationEndpoint,
                                                        const std::string& federationID,
                                                        const std::string& profileName,
                                                        const TokenerOptions& opts = {});

// Options that reach the first federation tokener down a stack.
TokenerOption WithFederationWriter(std::shared_ptr<io::Writer> writer);
TokenerOption WithFederationNoBrowserOpen();

}  // namespace tarvix::auth
