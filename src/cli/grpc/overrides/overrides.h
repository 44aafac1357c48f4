// The user's address overrides for the SDK, read from ZORP_OVERRIDE_RESOLVERS
// when the dependency bundle builds the SDK.
#pragma once

#include <optional>
#include <string_view>

#include "base/env/env.h"
#include "base/errors/errors.h"
#include "sdk/conn/overrides.h"

namespace tarvix::cli {

inline constexpr std::string_view kOverrideResolversEnv = "ZORP_OVERRIDE_RESOLVERS";

// Nothing when the variable is unset or empty. A malformed text is the
// user's input error: a BadInputError "parse ZORP_OVERRIDE_RESOLVERS: …".
Result<std::optional<conn::ResolverAndDialOptions>> ResolverOverridesFromEnv(const env::Env& env);

}  // namespace tarvix::cli
