/*
 * Builds a hidden command that takes arbitrary arguments and unknown flags, so differing command
 * lines still end in success.
 */
#include "cli/custom/update/post_update_hook.h"

namespace tarvix::cli {

command::CommandPtr NewPostUpdateHookCommand() {
  auto cmd = command::Command::New();
  cmd->use = "__post_update_hook";
  cmd->hidden = true;
  cmd->args = command::ArbitraryArgs();
  cmd->unknownFlagsAllowed = true;
  cmd->runE = [](command::Command&, const command::Args&) { return Error(); };
  return cmd;
}

}  // namespace tarvix::cli
