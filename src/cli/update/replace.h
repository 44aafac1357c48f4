// Putting a new executable in place of the installed one without a moment
// in which there is none: the old one is copied to a backup first, the new
// one is written beside the target and renamed over it.
#pragma once

#include <memory>
#include <string>

#include "base/errors/errors.h"
#include "base/fs/atomic_write.h"
#include "base/log/logger.h"

namespace tarvix::update {

// Copies source to destination through the save helper, with source's mode
// bits.
Error CopyFileAtomic(const std::string& source, const std::string& destination);

// The file at source, written complete (mode 0755) as the pending
// replacement of target, beside it: the rename that installs it cannot
// cross file systems. Until it is committed it can be run by its TempPath,
// and a signal that ends the process or its end without a Commit removes
// it.
Result<std::unique_ptr<fs::PendingFile>> StageBeside(const std::string& source, const std::string& target);

// Keeps a copy of target in backupDir (named like it, replacing an earlier
// backup), then renames staged over target. target is untouched on any
// failure; staged is removed then.
Error BackupAndReplaceFile(const log::Logger& logger, fs::PendingFile& staged, const std::string& target,
                           const std::string& backupDir);

// ~/.tarvix/bin/.backup
Result<std::string> BackupDir();

}  // namespace tarvix::update
