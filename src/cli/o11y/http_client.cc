/*
 * Passes each request to the wrapped client with the CLI's user agent set, times the call and logs
 * its outcome; the result goes back unchanged. A separate helper turns a failed call's message
 * into an error and records its trace ID.
 */
#include "cli/o11y/http_client.h"

#include <chrono>
#include <cstdlib>

#include "cli/headers/container.h"
#include "cli/logs/logfile.h"
#include "cli/useragent/useragent.h"

namespace tarvix::o11y {
namespace {

// Gives -1 for a header that is absent, negative or followed by other text: "12" gives 12, "12x"
// and "-5" give -1.
int64_t contentLength(const http::Response& resp) {
  const std::string text = resp.headers.Get("Content-Length");
  if (text.empty()) return -1;
  char* end = nullptr;
  long long n = std::strtoll(text.c_str(), &end, 10);
  return end != nullptr && *end == '\0' && n >= 0 ? n : -1;
}

}  // namespace

Result<http::Response> HTTPClient::Do(const Context& ctx, const http::Request& request) {
  // The caller's request is const, so the header is set on a copy.
  http::Request req = request;
  // The text comes back also when it cannot be built fully; it is sent all
  // the same.
  req.headers.Set("User-Agent", cli::UserAgent().first);
  if (!logger_) logger_ = std::make_shared<log::Logger>(cli::CreateDefaultLogger());
  log::Logger logger = logger_->With(log::String("url", req.url), log::String("method", req.method));

  const auto started = std::chrono::steady_clock::now();
  auto resp = client_->Do(ctx, req);
  const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started);

  if (!resp.ok()) {
    logger.Error("http request failed", log::Duration("duration", took), log::String("error", resp.error().Message()));
    return resp;
  }
  logger.Debug("http request finished", log::Duration("duration", took), log::Int("code", resp->status),
               log::Int("content_length", contentLength(*resp)));
  return resp;
}

Error ErrorInfoToError(const Context& ctx, const std::string& message, const std::string& traceID) {
  if (!traceID.empty()) {
    // A context without a container simply loses the trace ID; the error is returned either way.
    if (auto container = headers::ContainerFromContext(ctx)) container->AddHeaders({"", traceID, ""});
  }
  return errors::New(message);
}

}  // namespace tarvix::o11y
