/*
 * Takes the error stream and prefix from the command, overriding those in opts, then runs the
 * general processError.
 */
#include "cli/command/command.h"
#include "cli/errors/report.h"

namespace tarvix::clierrors {

int processError(command::Command& cmd, const headers::Container* container, const Error& err,
                 ReportOptions opts) {
  opts.errOut = cmd.ErrOrStderr();
  opts.errPrefix = cmd.ErrPrefix();
  return processError(opts, container, err);
}

}  // namespace tarvix::clierrors
