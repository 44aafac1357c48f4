// The per-invocation dependency bundle that every command finds in its
// context: built once by the default pre-run hook, read by run functions.
#pragma once

#include <memory>
#include <string>

#include "base/context/context.h"
#include "base/env/env.h"
#include "base/io/io.h"
#include "base/log/logger.h"
#include "sdk/auth/bearer_token.h"

namespace tarvix::config {
class ConfigInterface;
}  // namespace tarvix::config
namespace tarvix::sdk {
class SDK;
}  // namespace tarvix::sdk

namespace tarvix::cli {

class Config;

struct Deps {
  // The CLI configuration, owning the profiles of the configuration file.
  std::shared_ptr<cli::Config> Config;
  // The SDK configuration reader; normally the one Config wraps.
  std::shared_ptr<config::ConfigInterface> SDKConfig;
  // The SDK handle.
  std::shared_ptr<sdk::SDK> SDK;
  // The structured logger of the invocation.
  std::shared_ptr<log::Logger> Logger;
  // The stream for sign-in messages (the command's error stream).
  std::shared_ptr<io::Writer> Writer;

  // A token that has just been accepted: the IAM profile service is asked
  // who the caller is first (for browser sign-in, the sign-in runs there).
  // Its failure is an ExtraCallError.
  Result<auth::BearerToken> BearerToken(const Context& ctx) const;
};

// Fills what the base leaves unset. No partial bundle comes back with an
// error.
Result<std::shared_ptr<const Deps>> NewDepsWithBase(const Context& ctx, const Deps* base);

Context ContextWithDeps(const Context& ctx, std::shared_ptr<const Deps> deps);
// InternalError "no deps in context" when the context holds none.
Result<std::shared_ptr<const Deps>> GetDepsFromContext(const Context& ctx);

// The OAuth client identifier of browser sign-in: TARVIX_OIDC_CLIENT_ID
// trimmed, else "tarvix-cli".
std::string ClientID(const env::Env& env);

}  // namespace tarvix::cli
