// The shell scripts a Rerunbench carries: the failed job's command as a
// script, the bootstrap that copies the editable files into the persistent
// workspace once, and the helper that runs the editable copy.
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::ai::v1 {
class JobSpec;
}  // namespace tarvix::ai::v1

namespace tarvix::ai {

// The file names inside the Rerunbench directory and the editable directory
// under the workspace.
inline constexpr std::string_view kFailureFile = "failure.json";
inline constexpr std::string_view kRerunManifestFile = "rerun-job.json";
inline constexpr std::string_view kOriginalCommandFile = "original-command.sh";
inline constexpr std::string_view kHelperFile = "rerunbench";
inline constexpr std::string_view kEditableDirectory = "rerunbench";
inline constexpr std::string_view kEditableCommandFile = "command.sh";

// The editable directory: the workspace joined with "rerunbench".
std::string rerunbenchEditableDirectory(std::string_view workspace);

// The job's command as a script: "#!/bin/sh", "cd DIR || exit $?" for a
// working directory, then the words of container_command and args, each
// shell-quoted. A job that kept its image's entrypoint (no spec, or an empty
// container_command) gets a script that says so and exits 2. Errors (invalid
// argument): "parse source Job container command: %w", "source Job container
// command is empty", "parse source Job arguments: %w".
Result<std::string> rerunbenchCommandFile(const v1::JobSpec* spec);

// The lines that make the editable copies of the command and of the
// manifest when they are missing, so that edits survive restarts. No line
// break after the last line.
std::string rerunbenchBootstrapScript(std::string_view workspace, std::string_view directory);

// The helper run as `sh DIRECTORY/rerunbench run`: makes the editable copies
// if missing, shows the editable command and runs it, passing its status on.
std::string rerunbenchHelper(std::string_view workspace, std::string_view directory);

// The container arguments that run the bootstrap and then idle: "-c " and the
// script, quoted for the service's argument splitting (the command is "sh").
std::string rerunbenchBootstrapArgs(std::string_view workspace, std::string_view directory);

}  // namespace tarvix::ai
