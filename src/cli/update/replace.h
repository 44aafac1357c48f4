// Putting a new executable in place of the installed one without a moment
// in which there is none: the old one is copied to a backup first, the new
// one is written beside the target and renamed over it.
#pragma once

#include <string>

#include "base/errors/errors.h"
#include "base/log/logger.h"

namespace tarvix::update {

// Copies source to destination through a temporary file beside it, with
// source's mode bits, then renames it into place.
Error CopyFileAtomic(const std::string& source, const std::string& destination);

// The file at source, copied to a new hidden file beside target (mode 0755)
// whose path is returned: the rename that installs it cannot cross file
// systems.
Result<std::string> StageBeside(const std::string& source, const std::string& target);

// Keeps a copy of target in backupDir (named like it, replacing an earlier
// backup), then renames staged over target. target is untouched on any
// failure; staged is removed then.
Error BackupAndReplaceFile(const log::Logger& logger, const std::string& staged, const std::string& target,
                           const std::string& backupDir);

// ~/.tarvix/bin/.backup
Result<std::string> BackupDir();

}  // namespace tarvix::update
