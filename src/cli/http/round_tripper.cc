/*
 * Passes requests on to the next client and notes what each answer's headers say. Do logs the IDs,
 * merges the warnings that parseWarnings can decode into one message, and appends both to the
 * container if ctx carries one. NewRoundTripper and Endpoint fill in defaults for a missing logger
 * and an empty endpoint.
 */
#include "cli/http/round_tripper.h"

#include "base/text/base64.h"
#include "cli/headers/container.h"
#include "cli/logs/logfile.h"
#include "sdk/config/reader/reader.h"
#include "sdk/constants/constants.h"
#include "tarvix/common/v1/warning.pb.h"

namespace tarvix::clihttp {

Result<std::vector<common::v1::Warning>> parseWarnings(const std::string& value) {
  auto bytes = text::DecodeBase64(value);
  if (!bytes.ok()) return errors::Wrap(bytes.error(), "decode");
  common::v1::Warnings message;
  if (!message.ParseFromString(*bytes)) return errors::Wrap(errors::New("invalid wire format"), "unmarshal");
  return std::vector<common::v1::Warning>(message.warnings().begin(), message.warnings().end());
}

Result<http::Response> RoundTripper::Do(const Context& ctx, const http::Request& request) {
  auto response = next_->Do(ctx, request);
  // Leaves only when there is no answer at all. An answer with an error status such as 503 goes on
  // and is recorded like any other.
  if (!response.ok()) return response;

  const http::Header& h = response->headers;
  headers::Headers record{h.Get("x-request-id"), h.Get("x-trace-id"), h.Get("x-trace-ui")};
  std::vector<log::Attr> attrs;
  // An empty ID is left out of the log line but stays in the record as an empty field.
  if (!record.RequestID.empty()) attrs.push_back(log::String("x-request-id", record.RequestID));
  if (!record.TraceID.empty()) attrs.push_back(log::String("x-trace-id", record.TraceID));
  if (!record.TraceURL.empty()) attrs.push_back(log::String("x-trace-ui", record.TraceURL));
  logger_.WithAttrs(attrs).Info("got headers from the service");

  // Absent unless some value decodes.
  std::shared_ptr<common::v1::Warnings> warnings;
  for (const std::string& value : h.Values(kWarningsHeader)) {
    auto parsed = parseWarnings(value);
    if (!parsed.ok()) {
      logger_.Debug("failed to parse warnings", log::String("error", parsed.error().Message()));
      // A broken value costs only its own warnings; those of the other values are kept.
      continue;
    }
    // Made on the first value that decodes, even if it lists no warnings, so the result can be an
    // empty message as well as a null pointer.
    if (!warnings) warnings = std::make_shared<common::v1::Warnings>();
    for (const auto& w : *parsed) *warnings->add_warnings() = w;
  }
  if (auto container = headers::ContainerFromContext(ctx)) {
    container->AddHeaders(record);
    // Added also when warnings is null, so each answer adds one entry to both lists.
    container->AddTrailers(headers::Trailers{warnings});
  }
  return response;
}

std::shared_ptr<RoundTripper> NewRoundTripper(std::shared_ptr<http::Client> next, const log::Logger* logger) {
  return std::make_shared<RoundTripper>(std::move(next), logger != nullptr ? *logger : cli::CreateDefaultLogger());
}

std::string Endpoint(const config::ConfigInterface& cfg) {
  std::string endpoint = cfg.Endpoint();
  if (endpoint.empty()) endpoint = std::string(constants::DefaultAPIEndpoint());
  return endpoint;
}

}  // namespace tarvix::clihttp
