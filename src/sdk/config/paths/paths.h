// Where the CLI keeps its configuration by default: ~/.tarvix.
#pragma once

#include <string>

#include "base/errors/errors.h"

namespace tarvix::config {

// The directory ".tarvix" in the user's home directory.
Result<std::string> GetAbsoluteDefaultConfigDir();
// The profiles file: ~/.tarvix/config.yaml.
Result<std::string> GetDefaultConfigPath();

}  // namespace tarvix::config
