// The dotted command path ("compute.instance.get") that every API call of an
// invocation reports, and the list of every path the tree can produce.
#pragma once

#include <string>
#include <vector>

#include "cli/command/command.h"

namespace tarvix::cli {

// The path of the runnable command the arguments (as typed) invoke; empty
// when they name none, or an alias on the way cannot be resolved.
std::string TelemetryCommandPathFromArgs(command::Command* root, const command::Args& args);

// Every path that leads to a runnable command, sorted bytewise.
std::vector<std::string> TelemetryCommandPaths(command::Command& root);

}  // namespace tarvix::cli
