#include "cli/app/hooks.h"

#include "cli/core/deps.h"
#include "cli/logs/logfile.h"

namespace tarvix::cli {

Error HookHelper::DefaultPreRunE(command::Command& cmd, const command::Args&) {
  if (GetDepsFromContext(cmd.GetContext()).ok()) return Error();
  Deps base;
  base.Logger = std::make_shared<log::Logger>(CreateDefaultLogger());
  base.Writer = cmd.ErrOrStderr();
  auto deps = NewDepsWithBase(cmd.GetContext(), &base);
  if (!deps.ok()) return deps.error();
  cmd.SetContext(ContextWithDeps(cmd.GetContext(), *deps));
  return Error();
}

void HookHelper::DefaultPostRun(command::Command& cmd, const command::Args&) {
  if (!GetDepsFromContext(cmd.GetContext()).ok()) return;
}

}  // namespace tarvix::cli
