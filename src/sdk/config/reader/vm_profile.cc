#include "sdk/config/reader/vm_profile.h"

#include <sys/stat.h>

#include "base/http/curl_client.h"
#include "sdk/auth/imds/imds_tokener.h"
#include "sdk/auth/tokener/wait.h"

namespace tarvix::config {
namespace {

bool testMode(const env::Env& env) { return env.Get("TARVIX_CLI_TEST") == "1"; }

}  // namespace

std::string DefaultMetadataTokenEndpoint(const env::Env& env) {
  if (testMode(env)) return env.Get("TARVIX_TEST_METADATA_TOKEN_ENDPOINT");
  return std::string("http://") + TARVIX_METADATA_SERVICE_HOST + "/v1/iam/sa/token";
}

std::string DefaultMetadataTokenFile(const env::Env& env) {
  if (testMode(env)) return env.Get("TARVIX_TEST_METADATA_TOKEN_FILE");
  return "/mnt/cloud-metadata/token";
}

metadataProbe metadataProbe::withDefaults() const {
  metadataProbe p = *this;
  const auto& env = *env::ProcessEnv();
  if (p.tokenEndpoint.empty()) p.tokenEndpoint = DefaultMetadataTokenEndpoint(env);
  if (p.tokenFilePath.empty()) p.tokenFilePath = DefaultMetadataTokenFile(env);
  if (!p.httpClient) p.httpClient = http::DefaultClient();
  if (p.timeout <= std::chrono::milliseconds::zero()) p.timeout = std::chrono::milliseconds(500);
  if (p.maxAttempts < 1) p.maxAttempts = 3;
  if (p.baseBackoff <= std::chrono::milliseconds::zero()) p.baseBackoff = std::chrono::milliseconds(200);
  return p;
}

bool metadataProbe::hasIMDSToken(const sdklog::Logger& logger, const Context& ctx) const {
  if (tokenEndpoint.empty()) return false;
  for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
    auto [attemptCtx, cancel] = ctx.WithTimeout(timeout);
    http::Request req;
    req.method = "GET";
    req.url = tokenEndpoint;
    req.headers.Set("Metadata", "true");
    auto res = httpClient->Do(attemptCtx, req);
    cancel();
    if (!res.ok()) {
      logger.Debug("metadata token probe request failed",
                   {sdklog::ErrorAttr("error", res.error()), {"attempt", std::to_string(attempt)}});
      return false;
    }
    if (res->status == 200) return true;
    logger.Debug("metadata token probe request returned non-OK status",
                 {{"status", std::to_string(res->status)}, {"attempt", std::to_string(attempt)}});
    if (!auth::IsRetryableMetadataStatus(res->status) || attempt == maxAttempts) return false;
    if (!auth::SleepContext(ctx, baseBackoff * attempt)) {
      logger.Debug("metadata token probe retry canceled", {sdklog::ErrorAttr("error", ctx.Err())});
      return false;
    }
  }
  return false;
}

bool metadataProbe::hasTokenFile() const {
  if (tokenFilePath.empty()) return false;
  struct stat st {};
  return ::stat(tokenFilePath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace tarvix::config
