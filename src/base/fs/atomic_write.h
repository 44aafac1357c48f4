// The one way the CLI replaces a file: readers see the old content or the
// new one, never a mix, and a crash leaves the old file in place.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::fs {

// Writes data to a new temporary file beside path created with mode (less
// the umask), syncs it, renames it over path and syncs the directory. On
// failure the temporary file is removed and the error names path and the
// step ("write <path>: No space left on device"); the old file, if any, is
// left as it was.
Error WriteFileAtomic(const std::string& path, std::string_view data, mode_t mode);

}  // namespace tarvix::fs
