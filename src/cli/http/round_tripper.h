// The transport of the CLI's plain HTTP clients: it records what each
// answer says about itself (request ID, trace ID, trace URL, the server's
// warnings) in the invocation's header container, as the call interceptors
// do for API calls, so the error report and the warning output name them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/http/client.h"
#include "base/log/logger.h"

namespace tarvix::common::v1 {
class Warning;
}  // namespace tarvix::common::v1
namespace tarvix::config {
class ConfigInterface;
}  // namespace tarvix::config

namespace tarvix::clihttp {

inline constexpr const char* kWarningsHeader = "X-Tarvix-Warnings-Bin";

class RoundTripper : public http::Client {
 public:
  RoundTripper(std::shared_ptr<http::Client> next, log::Logger logger)
      : next_(std::move(next)), logger_(std::move(logger)) {}

  // Sends the request through the next client and returns its outcome
  // unchanged; request headers are never logged.
  Result<http::Response> Do(const Context& ctx, const http::Request& request) override;

 private:
  std::shared_ptr<http::Client> next_;
  log::Logger logger_;
};

// A round tripper over next; without a logger, the CLI's default logger.
std::shared_ptr<RoundTripper> NewRoundTripper(std::shared_ptr<http::Client> next, const log::Logger* logger);

// The warnings of one header value: standard Base64 of a Warnings message.
// Errors: "decode: %w", "unmarshal: %w".
Result<std::vector<common::v1::Warning>> parseWarnings(const std::string& value);

// The API endpoint of the configuration in use, else the default one; the
// hosts of the CLI's HTTP services are derived from it.
std::string Endpoint(const config::ConfigInterface& cfg);

}  // namespace tarvix::clihttp
