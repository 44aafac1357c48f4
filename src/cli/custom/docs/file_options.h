// How the documentation commands write the files they are named: the whole
// file at once, through a symbolic link to the file it names, keeping an
// existing file's permission bits and its other names (hard links). A new
// file's permissions are the umask's to decide.
#pragma once

#include "base/fs/atomic_write.h"

namespace tarvix::cli::docs {

// Synced: one file, named by the user.
inline constexpr fs::WriteOptions kNamedFileOptions{
    .mode = 0666, .keepMode = true, .followSymlinks = true, .keepHardLinks = true};

// Not synced: a run writes a thousand pages and can be repeated, and
// waiting for the disk would cost more than the pages.
inline constexpr fs::WriteOptions kPageOptions{
    .mode = 0666, .keepMode = true, .followSymlinks = true, .keepHardLinks = true, .sync = false};

}  // namespace tarvix::cli::docs
