// The final error report: printed once, after the command and its warnings,
// before the process exits with the status it returns.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/headers/container.h"

namespace tarvix::command {
class Command;
}  // namespace tarvix::command

namespace tarvix::clierrors {

// What the report needs from outside the error.
struct ReportOptions {
  // Where the report and the hints go: the command's error stream.
  std::shared_ptr<io::Writer> errOut;
  // The colour decision (--color, with NO_COLOR already applied).
  bool color = false;
  // The values of --profile and --config as given on the command line; a
  // profile chosen through the environment is not named in the hints.
  std::string profileFlag;
  std::string configFlag;
  // Reads an environment variable; nothing when unset. None: the process's.
  std::function<std::optional<std::string>(const std::string&)> lookupEnv;
  // The service-error text with request field paths shown as flag names
  // (with where it quotes the server's texts), or nothing when the error has
  // no bad-request detail to show that way. None: the error's plain text is
  // always used.
  std::function<std::optional<errors::QuotedText>(const Error&)> formatError;
  // The command's error prefix.
  std::string errPrefix = "Error:";
  // The configuration hints name the profile commands (profile create,
  // profile activate); off, they point to the profiles file, written by
  // hand, instead.
  bool profileCommands = true;
};

// Prints "Error: <message>" in red, with an expired-token hint and the IDs
// of the calls made (from the container, which may be null), then the hints
// for a missing configuration or profile in yellow, and returns the exit
// status. No error prints nothing and gives 0.
int processError(const ReportOptions& opts, const headers::Container* container, const Error& err);

// The same for a command: the report goes to the command's error stream
// (opts.errOut is replaced) with the command's error prefix.
int processError(command::Command& cmd, const headers::Container* container, const Error& err,
                 ReportOptions opts);

// Earlier IDs for the report: fewer than five joined by ", "; five or more
// shortened to the first two, "..." and the last two.
std::string previousIDs(const std::vector<std::string>& ids);

// Prints the hints for a missing configuration file or an unknown profile:
// the profile commands to run, or what to write into the profiles file
// when opts.profileCommands is off.
void processConfigError(const ReportOptions& opts, const Error& err);

// The command framework's "unknown command ..." error as bad input (status
// 2); any other error unchanged.
Error processUnknownCommandError(const Error& err);

}  // namespace tarvix::clierrors
