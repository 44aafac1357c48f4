#include "cli/app/hooks.h"

#include "cli/core/deps.h"
#include "cli/feedback/suggestion.h"
#include "cli/globalflags/globalflags.h"
#include "cli/logs/logfile.h"

namespace tarvix::cli {

Error HookHelper::DefaultPreRunE(command::Command& cmd, const command::Args& args) {
  if (GetDepsFromContext(cmd.GetContext()).ok()) return Error();
  Deps base;
  base.Logger = std::make_shared<log::Logger>(CreateDefaultLogger());
  base.Writer = cmd.ErrOrStderr();
  auto deps = NewDepsWithBase(cmd.GetContext(), &base);
  if (!deps.ok()) return deps.error();
  cmd.SetContext(ContextWithDeps(cmd.GetContext(), *deps));
  if (!GlobalFlags().NoCheckUpdate) {
    if (Error err = updateChecker.PreRunE(cmd, args)) {
      (*deps)->Logger->Error("check update pre run failed", log::Err("error", err));
    }
  }
  return Error();
}

void HookHelper::DefaultPostRun(command::Command& cmd, const command::Args& args) {
  auto deps = GetDepsFromContext(cmd.GetContext());
  if (!deps.ok()) return;
  const log::Logger* logger = (*deps)->Logger.get();
  if (!GlobalFlags().NoCheckUpdate) {
    if (Error err = updateChecker.PostRunE(cmd, args)) logger->Error("check update post run failed", log::Err("error", err));
  }
  feedback::MaybePrint(cmd.GetContext(), logger, cmd.ErrOrStderr().get());
}

}  // namespace tarvix::cli
