#include "cli/core/deps.h"

#include "cli/errors/kinds.h"
#include "cli/logs/logfile.h"
#include "cli/version/version.h"

namespace tarvix::cli {

namespace {
const ContextKey<std::shared_ptr<const Deps>> kDepsContextKey;
}

Result<std::shared_ptr<const Deps>> NewDepsWithBase(const Context&, const Deps* base) {
  auto deps = std::make_shared<Deps>();
  if (base != nullptr) *deps = *base;
  if (!deps->Logger) deps->Logger = std::make_shared<log::Logger>(CreateDefaultLogger());
  if (!deps->Writer) deps->Writer = io::Stderr();

  auto version = Version(true);
  std::string versionText = "unknown";
  if (version.ok()) {
    versionText = *version;
  } else {
    deps->Logger->Debug("get cli version error", log::Err(version.error()));
  }
  deps->Logger->Debug("cli version", log::String("version", versionText));
  return std::shared_ptr<const Deps>(deps);
}

Context ContextWithDeps(const Context& ctx, std::shared_ptr<const Deps> deps) {
  return ctx.WithValue(kDepsContextKey, std::move(deps));
}

Result<std::shared_ptr<const Deps>> GetDepsFromContext(const Context& ctx) {
  const auto* deps = ctx.Value(kDepsContextKey);
  if (deps == nullptr || !*deps) return clierrors::NewInternalError(errors::New("no deps in context"));
  return *deps;
}

}  // namespace tarvix::cli
