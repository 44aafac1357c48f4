// The CLI's user agent: "tarvix-cli/<version> (agent/x; agent-host/y; tty)",
// optionally behind a validated prefix from TARVIX_CLI_USER_AGENT_PREFIX.
#pragma once

#include <string>
#include <utility>

#include "base/env/env.h"
#include "base/errors/errors.h"

namespace tarvix::cli {

inline constexpr const char* kUserAgentPrefixEnv = "TARVIX_CLI_USER_AGENT_PREFIX";

// The text, and an error that callers log (a bad prefix is a BadInputError;
// the text then has no prefix).
std::pair<std::string, Error> UserAgent();
std::pair<std::string, Error> UserAgentWith(const env::Env& env, bool tty, const Result<std::string>& version);

Error ValidateUserAgentPrefix(const std::string& prefix);

}  // namespace tarvix::cli
