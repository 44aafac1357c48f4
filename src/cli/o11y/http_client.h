// The HTTP client the log API client sends through: it stamps the CLI's
// user agent on every request and writes one log record per request (never
// a header, so never the token).
#pragma once

#include <memory>
#include <string>

#include "base/http/client.h"
#include "base/log/logger.h"

namespace tarvix::o11y {

class HTTPClient : public http::Client {
 public:
  // A null logger is replaced by the default logger on the first request.
  HTTPClient(std::shared_ptr<http::Client> client, std::shared_ptr<log::Logger> logger)
      : client_(std::move(client)), logger_(std::move(logger)) {}

  // Logs "http request finished" (debug) with url, method, duration, code
  // and content_length (-1 when the answer declares none), or "http request
  // failed" (error) with url, method, duration and error. Any status is an
  // answer here.
  Result<http::Response> Do(const Context& ctx, const http::Request& request) override;

 private:
  std::shared_ptr<http::Client> client_;
  std::shared_ptr<log::Logger> logger_;
};

// The error of a failed log API call: its text is the message, and a trace
// ID is recorded in the invocation's header container for the error report.
Error ErrorInfoToError(const Context& ctx, const std::string& message, const std::string& traceID);

}  // namespace tarvix::o11y
