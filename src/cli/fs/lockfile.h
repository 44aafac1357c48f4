// The lock that writers of a file agree on: "<path>.lock", created
// exclusively before the file is read for a change and removed once the
// change is written. kubectl keeps its kubeconfig so; the CLI keeps its
// profiles file the same way.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "base/signals/ending.h"

namespace tarvix::cli {

class FileLock {
 public:
  FileLock(FileLock&& other) noexcept
      : lockPath_(std::move(other.lockPath_)),
        onSignal_(std::move(other.onSignal_)),
        madeFolders_(std::move(other.madeFolders_)),
        foldersOnSignal_(std::move(other.foldersOnSignal_)) {
    other.lockPath_.clear();
    other.madeFolders_.clear();
  }
  FileLock& operator=(FileLock&&) = delete;
  // Removes the lock file, and the folders Acquire made for it while
  // nothing else stands in them (the file was not written).
  ~FileLock();

  // Creates "<path>.lock" exclusively (its directory with dirMode when
  // missing), trying again every 50 ms until wait has passed; then fails
  // with "<what> '<path>' is locked by another writer: lock file
  // '<path>.lock' exists; remove it if no other program is changing the
  // <what>". A folder that cannot be made or takes no lock file fails with
  // "cannot lock the <what> '<path>': the folder '<dir>' takes no lock file
  // (<the system's error>)", an io::SystemError inside. A signal that ends
  // the process (see signals::RemoveOnSignal) removes the lock file (and
  // the folders made for it, while empty) on the way out; only SIGKILL can
  // leave it behind.
  static Result<FileLock> Acquire(const std::string& path, const std::string& what, std::chrono::milliseconds wait,
                                  mode_t dirMode);

  const std::string& LockPath() const { return lockPath_; }

 private:
  FileLock(std::string lockPath, std::unique_ptr<signals::Registration> onSignal, std::vector<std::string> made,
           std::unique_ptr<signals::Registration> foldersOnSignal)
      : lockPath_(std::move(lockPath)),
        onSignal_(std::move(onSignal)),
        madeFolders_(std::move(made)),
        foldersOnSignal_(std::move(foldersOnSignal)) {}

  std::string lockPath_;
  std::unique_ptr<signals::Registration> onSignal_;
  // The folders Acquire made, the outermost first.
  std::vector<std::string> madeFolders_;
  std::unique_ptr<signals::Registration> foldersOnSignal_;
};

}  // namespace tarvix::cli
