// The log API client of one project, as the log commands build it.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/env/env.h"
#include "base/errors/errors.h"
#include "o11y/lokiapi/client.h"

namespace tarvix::cli {
struct Deps;
}  // namespace tarvix::cli

namespace tarvix::o11y {

// Replaces the whole base URL of the log read API when set and not empty.
inline constexpr const char* kLoggingEndpointEnv = "TARVIX_LOGGING_ENDPOINT";

// The client of https://<log read host>.<API endpoint>/projects/<project>
// for the project (the profile's parent ID when empty), authorized with the
// SDK's token. Errors: internal without Deps in ctx, invalid argument
// "ProjectID is not specified" and for a bad TARVIX_LOGGING_ENDPOINT.
Result<std::shared_ptr<lokiapi::Client>> BuildClient(const Context& ctx, const std::string& projectID);

// BuildClient with the bundle, the environment and the per-request time
// limit given.
Result<std::shared_ptr<lokiapi::Client>> BuildClientWith(const Context& ctx, const cli::Deps& deps,
                                                         const std::string& projectID, const env::Env& env,
                                                         std::chrono::nanoseconds timeout);

// The server URL of a project's log API: the base URL, then "/projects/"
// and the project ID as one escaped path segment. The base URL is
// TARVIX_LOGGING_ENDPOINT when set (https, or http to a loopback host only,
// because the token goes with every request), else the log read host under
// the API endpoint.
Result<std::string> ServerURL(const env::Env& env, const std::string& apiEndpoint, const std::string& projectID);

}  // namespace tarvix::o11y
