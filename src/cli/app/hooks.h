// The default pre-run and post-run hooks that every ordinary command gets.
#pragma once

#include "cli/command/command.h"
#include "cli/update/checker.h"

namespace tarvix::cli {

// One per command that gets the default hooks; it carries the state the
// pre-run hook leaves for the post-run hook of the same command.
class HookHelper {
 public:
  // Builds the dependency bundle into the command's context (unless one is
  // there already).
  Error DefaultPreRunE(command::Command& cmd, const command::Args& args);
  // Runs only after the command succeeded.
  void DefaultPostRun(command::Command& cmd, const command::Args& args);

 private:
  update::UpdateChecker updateChecker;
};

}  // namespace tarvix::cli
