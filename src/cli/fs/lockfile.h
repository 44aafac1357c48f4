// The lock that writers of a file agree on: "<path>.lock", taken before the
// file is read for a change and given back once the change is written.
// kubectl keeps its kubeconfig by creating the lock file exclusively; the
// CLI's profiles file, which only the CLI writes, is locked by the kernel.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "base/fs/atomic_write.h"
#include "base/signals/ending.h"

namespace tarvix::cli {

// How the lock file is held.
enum class LockProtocol {
  // The lock file is created exclusively and stands while the lock is
  // held: its existence is the lock, as kubectl keeps it. A holder that a
  // signal ends removes it; one killed outright (SIGKILL) leaves it, and
  // the next writer's message names it.
  kCreateExclusive,
  // The lock file is opened (made if missing) and an exclusive flock(2) on
  // it is the lock, which the kernel gives back when its holder ends,
  // however it ends: a lock file left by a holder killed outright is taken
  // at once. The holder removes the file when it gives the lock back. Every
  // writer of the file must take this lock: the temporary files that a
  // save of the file leaves beside it (".<name>.<number>.tmp", see
  // fs::RemoveLeftTemporaries) are then those of holders that ended, and
  // are removed once the lock is taken. The holder then also takes the
  // flock(2) of the file itself, which is the whole lock of a writer whose
  // folder takes no lock file but whose file it may write (such a writer
  // makes no temporary file either): writers of either kind exclude each
  // other.
  kKernelLock,
};

class FileLock {
 public:
  FileLock(FileLock&& other) noexcept
      : lockPath_(std::move(other.lockPath_)),
        fd_(other.fd_),
        onSignal_(std::move(other.onSignal_)),
        madeFolders_(std::move(other.madeFolders_)),
        foldersOnSignal_(std::move(other.foldersOnSignal_)),
        fileFd_(other.fileFd_),
        fileHeld_(std::move(other.fileHeld_)) {
    other.lockPath_.clear();
    other.fd_ = -1;
    other.madeFolders_.clear();
    other.fileFd_ = -1;
  }
  FileLock& operator=(FileLock&&) = delete;
  // Removes the lock file, and the folders Acquire made for it while
  // nothing else stands in them (the file was not written).
  ~FileLock();

  // Takes the lock on "<path>.lock" (its directory made with dirMode when
  // missing), trying again every 50 ms until wait has passed; then fails
  // with "<what> '<path>' is locked by another writer: lock file
  // '<path>.lock' exists; remove it if no other program is changing the
  // <what>" (kCreateExclusive), or "<what> '<path>' is locked by another
  // writer: a running program holds '<path>.lock'" (kKernelLock, whose lock
  // file's holder is known to run; '<path>' where the file's own lock is
  // the one held). A folder that cannot be made or takes no lock file fails
  // with "cannot lock the <what> '<path>': the folder '<dir>' takes no lock
  // file (<the system's error>)", or "…: the disk is full (…)" or "…: the
  // disk quota is reached (…)" where that is why, an io::SystemError
  // inside, unless (kKernelLock) the file is there for this process to
  // write, whose own
  // lock is then taken alone; so does something else than a regular file
  // at the lock's path (kKernelLock: "(lock <path>.lock: not a regular
  // file)"), which is never waited on. A signal that ends the process (see
  // signals::RemoveOnSignal) removes the lock file (and the folders made for
  // it, while empty) on the way out.
  static Result<FileLock> Acquire(const std::string& path, const std::string& what, std::chrono::milliseconds wait,
                                  mode_t dirMode, LockProtocol protocol = LockProtocol::kCreateExclusive);

  // "<path>.lock"; empty where the lock is the file's own alone.
  const std::string& LockPath() const { return lockPath_; }

 private:
  // Keeps the file's own kernel lock, held on fd (-1: none), registered as
  // this thread's for the saves it makes.
  void holdOwn(int fd);

  FileLock(std::string lockPath, int fd, std::unique_ptr<signals::Registration> onSignal,
           std::vector<std::string> made, std::unique_ptr<signals::Registration> foldersOnSignal)
      : lockPath_(std::move(lockPath)),
        fd_(fd),
        onSignal_(std::move(onSignal)),
        madeFolders_(std::move(made)),
        foldersOnSignal_(std::move(foldersOnSignal)) {}

  std::string lockPath_;
  // The lock file held open with its flock (kKernelLock); -1 otherwise.
  int fd_ = -1;
  std::unique_ptr<signals::Registration> onSignal_;
  // The folders Acquire made, the outermost first.
  std::vector<std::string> madeFolders_;
  std::unique_ptr<signals::Registration> foldersOnSignal_;
  // The file's own kernel lock (kKernelLock): its descriptor, -1 for none.
  int fileFd_ = -1;
  std::unique_ptr<fs::HeldFileLock> fileHeld_;
};

}  // namespace tarvix::cli
