// The run configuration file (tarvix.yaml) of ai job run and the starter
// files of --init. A flag given on the command line always beats the file.
#pragma once

#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "cli/command/flags.h"
#include "cli/custom/ai/run/context.h"
#include "cli/custom/ai/run/settings.h"

namespace tarvix::airun {

inline constexpr char kRunConfigFileName[] = "tarvix.yaml";

struct runConfigSpec {
  std::string Path;  // absolute
  std::string Entry;
  std::string Platform;
  std::string Preset;
  std::string Image;
  std::string DiskSize;
  std::string Timeout;
  std::vector<std::string> Env;
  std::vector<std::string> EnvSecret;
  std::vector<std::string> Volume;
  std::string Output;
  std::string ParentID;
  std::string SubnetID;
  std::string Name;
};

struct DefaultRunConfig {
  std::string path;
  bool found = false;
};
// tarvix.yaml in the working directory; found when it exists and is not a
// directory.
Result<DefaultRunConfig> defaultRunConfigPath();

// Trimmed, lower-cased, without "-" and "_", with the aliases mapped.
std::string normalizeRunConfigKey(std::string_view key);

// Reads and checks one file. Failures are invalid arguments. A file the run
// found by itself (discovered, not named with --run-config) is read only when
// it is a regular file: a FIFO there would hold the run.
Result<runConfigSpec> loadRunConfig(const std::string& path, bool discovered = false);

// Copies the file's values into the settings, the --output value and the
// entry where the user gave no flag (or no positional script).
Error applyRunConfig(const FlagGiven& given, const runConfigSpec* spec, RunSettings& settings, std::string& output,
                     std::string& entry);

// Adds a hint on setting the project to a missing-default-project error.
Error decorateRunInitError(const Error& err);

// One line of the starter config for a flag of the run command: the name and
// the placeholder (or the flag's default), with its notes as a comment.
std::string runConfigField(const command::FlagSet& flags, std::string_view name, std::string_view placeholder);
std::string runConfigInitTemplate(const command::FlagSet& flags);
std::string runIgnoreInitTemplate();

// --init: creates the config (the --run-config value, or tarvix.yaml here)
// and .tarvixignore beside it, never overwriting; returns the created paths.
Result<std::vector<std::string>> initRunProjectFiles(const std::string& runConfig, const command::FlagSet& flags);

}  // namespace tarvix::airun
