/*
 * Wires the `update` command to the updater: the handler passes it a logger, a progress writer,
 * the error stream and the path of the invoked binary, then prints the resulting message.
 */
#include "cli/custom/update/update_cmd.h"

#include <unistd.h>

#include "base/term/terminal.h"
#include "cli/globalflags/globalflags.h"
#include "cli/invoked/invoked.h"
#include "cli/logs/logfile.h"
#include "cli/output/printer/printer.h"
#include "cli/update/update.h"

namespace tarvix::cli {

command::CommandPtr NewUpdateCommand() {
  auto cmd = command::Command::New();
  cmd->use = "update";
  cmd->shortDesc = "Update the installed Tarvix CLI to the latest version.";
  MarkMadeFromFlags(*cmd);
  cmd->args = command::NoArgs();
  cmd->runE = [](command::Command& self, const command::Args&) -> Error {
    auto logger = CreateDefaultLogger();
    // Progress is dropped when standard output is not a terminal, so a pipe or file does not
    // collect it.
    std::shared_ptr<io::Writer> progress =
        term::IsTerminal(STDOUT_FILENO) ? self.OutOrStdout() : std::make_shared<io::DiscardWriter>();
    auto res = update::Update(self.GetContext(), logger, progress, self.ErrOrStderr(), InvokedBinPath(), true);
    if (res.err) return res.err;
    return output::Println(self, res.message);
  };
  return cmd;
}

}  // namespace tarvix::cli
