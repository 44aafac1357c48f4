#include "cli/grpc/overrides/overrides.h"

#include "cli/errors/kinds.h"

namespace tarvix::cli {

Result<std::optional<conn::ResolverAndDialOptions>> ResolverOverridesFromEnv(const env::Env& env) {
  const std::string text = env.Get(kOverrideResolversEnv);
  if (text.empty()) return std::optional<conn::ResolverAndDialOptions>();
  auto parsed = conn::ParseResolverAndDialOptions(text);
  if (!parsed) return clierrors::NewBadInputError(errors::Wrap(parsed.error(), "parse ZORP_OVERRIDE_RESOLVERS"));
  return std::optional<conn::ResolverAndDialOptions>(std::move(*parsed));
}

}  // namespace tarvix::cli
