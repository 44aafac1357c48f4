// Where the CLI keeps its configuration by default (~/.tarvix), and the
// home-directory rules of the paths the configuration names.
#pragma once

#include <string>

#include "base/errors/errors.h"

namespace tarvix::config {

// The directory ".tarvix" in the user's home directory.
Result<std::string> GetAbsoluteDefaultConfigDir();
// The profiles file: ~/.tarvix/config.yaml.
Result<std::string> GetDefaultConfigPath();

// The user's home directory: $HOME, else the account record.
Result<std::string> UserHomeDir();

// "~" alone or followed by "/" stands for the home directory (the result is
// cleaned); "~name" fails with "cannot expand user-specific home dir"; any
// other path comes back unchanged.
Result<std::string> ExpandHomeDir(const std::string& path);

}  // namespace tarvix::config
