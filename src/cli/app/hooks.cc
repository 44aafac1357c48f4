/*
 * Prepares a command's context before it runs and finishes the update check and feedback
 * suggestion afterwards. The pre-run hook reuses a dependency bundle found in the context or
 * builds one and stores it there, which is where the post-run hook looks for it. The update
 * checker, a member of the helper, is shared by both hooks.
 */
#include "cli/app/hooks.h"

#include "cli/core/deps.h"
#include "cli/feedback/suggestion.h"
#include "cli/globalflags/globalflags.h"
#include "cli/logs/logfile.h"
#include "sdk/config/reader/reader.h"

namespace tarvix::cli {

Error HookHelper::DefaultPreRunE(command::Command& cmd, const command::Args& args) {
  auto existing = GetDepsFromContext(cmd.GetContext());
  std::shared_ptr<const Deps> deps;
  if (existing.ok()) {
    deps = *existing;
  } else {
    Deps base;
    base.Logger = std::make_shared<log::Logger>(CreateDefaultLogger());
    base.Writer = cmd.ErrOrStderr();
    auto built = NewDepsWithBase(cmd.GetContext(), &base);
    if (!built.ok()) return built.error();
    deps = *built;
    // Stored before the later steps, which extend this same context.
    cmd.SetContext(ContextWithDeps(cmd.GetContext(), deps));
    if (!GlobalFlags().NoCheckUpdate) {
      if (Error err = updateChecker.PreRunE(cmd, args)) {
        // A failed update check is only logged, so it can't stop the command.
        deps->Logger->Error("check update pre run failed", log::Err("error", err));
      }
    }
  }
  // Commands that call the API under a browser sign-in count towards the
  // feedback suggestion.
  auto generated = cmd.annotations.find("generated_from_proto");
  // Also reached with a reused bundle; a bundle without an SDK configuration skips it.
  if (cmd.HasParent() && cmd.Runnable() && generated != cmd.annotations.end() && generated->second == "true" &&
      deps->SDKConfig && deps->SDKConfig->GetAuthType() == "federation") {
    cmd.SetContext(feedback::PrepareContext(cmd.GetContext(), deps->Logger.get()));
  }
  return Error();
}

void HookHelper::DefaultPostRun(command::Command& cmd, const command::Args& args) {
  auto deps = GetDepsFromContext(cmd.GetContext());
  // Without a bundle there is no logger, so both steps below are skipped.
  if (!deps.ok()) return;
  const log::Logger* logger = (*deps)->Logger.get();
  if (!GlobalFlags().NoCheckUpdate) {
    if (Error err = updateChecker.PostRunE(cmd, args)) logger->Error("check update post run failed", log::Err("error", err));
  }
  feedback::MaybePrint(cmd.GetContext(), logger, cmd.ErrOrStderr().get());
}

}  // namespace tarvix::cli
