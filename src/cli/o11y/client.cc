/*
 * Builds the log API client for one project. BuildClient takes the bundle from the context, adds
 * the process environment and the global timeout, and leaves the rest to BuildClientWith. That
 * settles the project and endpoint, has ServerURL make the base URL, and joins a logging transport
 * with a token source over the SDK.
 */
#include "cli/o11y/client.h"

#include <fmt/format.h>

#include "base/http/curl_client.h"
#include "base/http/url.h"
#include "cli/core/deps.h"
#include "cli/errors/kinds.h"
#include "cli/globalflags/globalflags.h"
#include "cli/http/round_tripper.h"
#include "cli/o11y/http_client.h"
#include "sdk/config/reader/reader.h"
#include "sdk/sdk.h"

namespace tarvix::o11y {
namespace {

// The two DNS labels of the log read service before the API endpoint.
constexpr const char* kLogReadHostPrefix = "read.logging";

// The log API client's security source: the SDK's bearer token, sent as it
// is in the Authorization header.
class secSource : public lokiapi::SecuritySource {
 public:
  explicit secSource(std::shared_ptr<sdk::SDK> sdk) : sdk_(std::move(sdk)) {}

  // The token is asked of the SDK on each call and not kept here. BuildClientWith passes deps.SDK
  // on as it is, so a null SDK shows up here as an extra-call error, not while the client is
  // built.
  Result<lokiapi::IAMToken> IAMToken(const Context& ctx, std::string_view) override {
    if (!sdk_) return clierrors::NewExtraCallError(errors::New("SDK is not initialized"));
    auto token = sdk_->BearerToken(ctx);
    if (!token.ok()) return clierrors::NewExtraCallError(token.error());
    return lokiapi::IAMToken{token->Token, {}};
  }

 private:
  std::shared_ptr<sdk::SDK> sdk_;
};

// One path segment, whatever the ID holds: neither "/" nor a segment of
// dots (which URL handling removes with the segment before it) can move the
// request that carries the token.
std::string pathSegment(std::string_view id) {
  // Dots are unreserved in URLs, so ordinary percent-encoding leaves them alone; these two IDs are
  // spelled out by hand.
  if (id == "." || id == "..") return id == "." ? "%2E" : "%2E%2E";
  return http::PathEscape(id);
}

}  // namespace

Result<std::string> ServerURL(const env::Env& env, const std::string& apiEndpoint, const std::string& projectID) {
  std::string base = env.Get(kLoggingEndpointEnv);
  const bool fromEnv = !base.empty();
  if (!fromEnv) base = fmt::format("https://{}.{}", kLogReadHostPrefix, apiEndpoint);
  auto url = http::ParseURL(base);
  if (!url.ok()) return clierrors::NewInvalidArgumentError(errors::Wrap(url.error(), "parse logging server url"));
  // Only a base from the environment needs this check, since the one built above starts with
  // https.
  if (fromEnv && url->scheme != "https" && !(url->scheme == "http" && url->IsLoopback())) {
    return clierrors::NewInvalidArgumentError(errors::New(fmt::format(
        "{} must be an https URL, or an http URL of a loopback host: {}", kLoggingEndpointEnv, url->Redacted())));
  }
  while (!url->path.empty() && url->path.back() == '/') url->path.pop_back();
  // Trailing slashes are gone by now, so a base path of "/logs/" and project "p1" give
  // "/logs/projects/p1" without a double slash.
  url->path += "/projects/" + pathSegment(projectID);
  url->query.clear();
  url->has_query = false;
  url->fragment.clear();
  return url->String();
}

Result<std::shared_ptr<lokiapi::Client>> BuildClientWith(const Context& ctx, const cli::Deps& deps,
                                                         const std::string& projectID, const env::Env& env,
                                                         std::chrono::nanoseconds timeout) {
  // The argument wins over the profile; with neither, the call ends before any URL or transport is
  // made.
  std::string project = projectID;
  if (project.empty() && deps.SDKConfig) project = deps.SDKConfig->ParentID();
  if (project.empty()) return clierrors::NewInvalidArgumentError(errors::New("ProjectID is not specified"));

  const std::string endpoint = deps.SDKConfig ? clihttp::Endpoint(*deps.SDKConfig) : "";
  auto url = ServerURL(env, endpoint, project);
  if (!url.ok()) return url.error();

  http::CurlClientOptions options;
  // The cast cuts toward zero: 1.5 ms becomes 1 ms.
  options.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(timeout);
  // Layers from the inside out: curl, the round tripper, then HTTPClient, which therefore sees
  // each request first.
  auto transport = clihttp::NewRoundTripper(http::NewCurlClient(options), deps.Logger.get());
  auto client = std::make_shared<HTTPClient>(transport, deps.Logger);
  auto made = lokiapi::NewClient(*url, std::make_shared<secSource>(deps.SDK), {lokiapi::WithClient(client)});
  if (!made.ok()) return clierrors::NewInternalError(made.error());
  return *made;
}

Result<std::shared_ptr<lokiapi::Client>> BuildClient(const Context& ctx, const std::string& projectID) {
  auto deps = cli::GetDepsFromContext(ctx);
  if (!deps.ok()) return clierrors::NewInternalError(deps.error());
  return BuildClientWith(ctx, **deps, projectID, *env::ProcessEnv(), cli::GlobalFlags().Timeout);
}

}  // namespace tarvix::o11y
