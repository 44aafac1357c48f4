// The entry point of the tarvix executable: assembles the command tree, runs
// the tree passes, executes one command and maps its outcome to the exit
// status.
#pragma once

#include <string>
#include <vector>

#include "cli/command/command.h"

namespace tarvix::cli {

// When the groups that build their commands on first entry (the generated
// areas and services) build them: on entry, so a run pays only for the path
// it goes through, or at once, before the tree passes (the tree as a whole,
// for comparing the two).
enum class TreeBuild { kOnEntry, kAtOnce };

// Builds the tree: the root, the generated areas, the global flags, the
// hand-written commands, the descriptions and the tree passes. Readers of
// the whole tree call EnsureAllChildren() on the root (or simply list
// Commands(), which builds what it lists).
command::CommandPtr BuildRootCommand(TreeBuild build = TreeBuild::kOnEntry);

// Registers, once per process and cheaply, what generated commands call
// through their hooks: the request validator of validate-only mode, the
// operation wait with its progress view, and the reset-mask header of SDK
// calls.
void InstallRunHooks();

// Runs one invocation with the arguments (without the program name) and
// returns the exit status.
int Run(const std::vector<std::string>& args);

// Process entry: fixes the invoked path, ignores SIGPIPE and calls Run.
int Main(int argc, char** argv);

// Help, completion and schema runs write no log file.
bool CommandSkipsLogFile(command::Command* cmd);
// The root's own --schema flag is set for this command.
bool SchemaRequested(command::Command* cmd);

}  // namespace tarvix::cli
