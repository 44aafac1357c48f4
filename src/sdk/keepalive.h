// Keepalive of the SDK's connections, from the environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/env/env.h"
#include "base/errors/errors.h"
#include "sdk/conn/dial_option.h"

namespace tarvix::sdk {

inline constexpr std::string_view kKeepaliveTimeEnv = "TARVIX_GRPC_KEEPALIVE_TIME";
inline constexpr std::string_view kKeepaliveTimeoutEnv = "TARVIX_GRPC_KEEPALIVE_TIMEOUT";
inline constexpr std::string_view kKeepalivePermitWithoutStreamEnv = "TARVIX_GRPC_KEEPALIVE_PERMIT_WITHOUT_STREAM";

// Pings every 20 s, waits 10 s for the answer, also without open calls;
// nothing when the time is zero (keepalive off).
Result<std::optional<conn::KeepaliveParams>> keepaliveConfigFromEnv(const env::Env& env);

// The trimmed value of name; nothing when it is unset or blank.
std::optional<std::string> lookupKeepaliveEnv(const env::Env& env, std::string_view name);

// "0" or a duration such as 20s or 1m30s, not negative.
Result<std::chrono::nanoseconds> parseKeepaliveDurationEnv(std::string_view name, std::string_view value);

}  // namespace tarvix::sdk
