// The `config` group: read and change single properties of the current
// profile. The commands run without the default hooks, load the
// configuration themselves and need no network.
#pragma once

#include <string>

#include "cli/command/command.h"

namespace tarvix::config {
struct Profile;
}  // namespace tarvix::config

namespace tarvix::cli::configcmd {

// The profile as `config list` shows it: its YAML with an inline private
// key hidden.
Result<std::string> listText(const config::Profile& profile);

// The help list of the keys as the positional-argument annotation's JSON.
std::string positionalArgsAnnotation();

command::CommandPtr NewConfigCommand();

}  // namespace tarvix::cli::configcmd
