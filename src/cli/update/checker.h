// The background half of the update check: started by a command's pre-run
// hook, collected by its post-run hook, never delaying a short command.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "cli/command/command.h"

namespace tarvix::update {

class UpdateChecker {
 public:
  // Starts the check on a task of its own and returns at once.
  Error PreRunE(command::Command& cmd, const command::Args& args);
  // Adds the new-version warning to the command's header container when the
  // check found a newer release. Waits up to 5 s for the check after a
  // command that ran 1 s or longer, not at all after a shorter one.
  Error PostRunE(command::Command& cmd, const command::Args& args);

  struct Slot;

 private:
  Clock::time_point start_{};
  std::shared_ptr<Slot> res_;
};

// True while a check started by PreRunE is still running. The process must
// then end without running static destructors (the TLS library's clean-up
// among them) under the task's feet.
bool BackgroundCheckRunning();

}  // namespace tarvix::update
