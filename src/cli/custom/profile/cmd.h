// The `profile` group: name, switch, list and remove the profiles of the
// profiles file, and create and update them (create.h). These commands run
// without the default hooks and load the configuration themselves.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "cli/command/command.h"

namespace tarvix::cli {
class Config;
}  // namespace tarvix::cli

namespace tarvix::cli::profile {

// The profile-list lines: " [default]" marks the file's default, " [active]"
// the profile --profile names (when it is not the default); sorted.
std::vector<std::string> listLines(const Config& cfg, const std::string& profileFlag);

command::CommandPtr NewProfileCommand();

}  // namespace tarvix::cli::profile
