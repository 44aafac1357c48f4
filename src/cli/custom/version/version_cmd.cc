/*
 * Builds the `version` command, whose flag value travels from parsing to the handler in a shared
 * options object.
 */
#include "cli/custom/version/version_cmd.h"

#include "cli/output/printer/printer.h"
#include "cli/version/version.h"

namespace tarvix::cli {

namespace {
struct VersionOptions {
  bool full = false;
};
}  // namespace

command::CommandPtr NewVersionCommand() {
  // Shared ownership keeps the flag's target alive after this function returns.
  auto opts = std::make_shared<VersionOptions>();
  auto cmd = command::Command::New();
  cmd->use = "version";
  cmd->shortDesc = "Display Tarvix CLI version (--full for build details).";
  cmd->args = command::NoArgs();
  cmd->Flags().BoolVar(&opts->full, "full", "", false, "display full version");
  cmd->runE = [opts](command::Command& self, const command::Args&) -> Error {
    auto version = Version(opts->full);
    Error printErr = output::Println(self, version.ok() ? *version : std::string("unknown"));
    // The version error comes after the print and takes precedence over a print error.
    if (!version.ok()) return version.error();
    return printErr;
  };
  return cmd;
}

}  // namespace tarvix::cli
