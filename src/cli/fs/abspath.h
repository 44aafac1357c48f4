// Paths the user gives on the command line, made absolute.
#pragma once

#include <string>

#include "base/errors/errors.h"

namespace tarvix::cli {

// "~" and "~/..." start at the home directory (InternalError when it cannot
// be found); "~name" is an ordinary relative name, since other users' homes
// are not looked up. Anything else is made absolute against the working
// directory (BadInputError when that fails).
Result<std::string> GetAbsolutePath(const std::string& path);

}  // namespace tarvix::cli
