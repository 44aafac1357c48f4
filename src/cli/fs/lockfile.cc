#include "cli/fs/lockfile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "base/fs/atomic_write.h"
#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/fs/save_pause.h"
#include "base/io/io.h"

namespace tarvix::cli {
namespace {

// Removes the folders made (the outermost first) from the deepest up, each
// while it is empty.
void removeMadeFolders(const std::vector<std::string>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    if (::rmdir(it->c_str()) != 0) return;
  }
}

// A signal removes the folders made while they are empty: the chain of
// them from the deepest up, as far as each is the parent of the next.
Result<std::unique_ptr<signals::Registration>> removeFoldersOnSignal(const std::vector<std::string>& made) {
  if (made.empty()) return std::unique_ptr<signals::Registration>();
  int levels = 1;
  for (size_t k = made.size() - 1; k > 0 && fs::Dir(made[k]) == made[k - 1]; --k) ++levels;
  return signals::RemoveFoldersOnSignal(made.back(), levels);
}

// One try at the lock: the open file that holds it (kKernelLock; the lock
// file made, kCreateExclusive), or why there is none.
struct Attempt {
  // kNotAFile: something else than a regular file stands at the lock's
  // path (a FIFO, whose open would wait for a writer for ever).
  enum Outcome { kTaken, kHeld, kGone, kFailed, kNotAFile };
  Outcome outcome;
  int fd = -1;
  int err = 0;
};

Attempt tryCreateExclusive(const std::string& lockPath, signals::Registration& onSignal) {
  // A signal between the create and the Arm would leave our lock file
  // behind: it waits until the file is armed (or found not ours).
  signals::Held held;
  const int fd = ::open(lockPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int err = errno;
    if (err == EEXIST) return {Attempt::kHeld};
    return {err == ENOENT ? Attempt::kGone : Attempt::kFailed, -1, err};
  }
  onSignal.Arm();
  ::close(fd);
  return {Attempt::kTaken};
}

Attempt tryKernelLock(const std::string& lockPath, signals::Registration& onSignal) {
  // The file made here is armed, or found another's, before a signal can
  // end the process.
  signals::Held held;
  // Read only: a lock file is never written, and one that another user
  // made unwritable still takes the lock. Not waiting: a FIFO there opens
  // at once, and is refused.
  const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int err = errno;
    return {err == ENOENT ? Attempt::kGone : Attempt::kFailed, -1, err};
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return {Attempt::kNotAFile};
  }
  // Between the open and the lock, a holder may give the lock back.
  fs::testing::PauseInSave();
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return {Attempt::kHeld};
    return {Attempt::kFailed, -1, err};
  }
  // A holder removes the lock file before it gives the lock back: the file
  // locked here may be one that has gone, or been made anew since it was
  // opened. Only the file at the path is the lock.
  struct stat locked {}, at {};
  if (::fstat(fd, &locked) != 0 || ::lstat(lockPath.c_str(), &at) != 0 || locked.st_dev != at.st_dev ||
      locked.st_ino != at.st_ino) {
    ::close(fd);
    return {Attempt::kGone};
  }
  onSignal.Arm();
  return {Attempt::kTaken, fd};
}

// The kernel lock of the file at path itself: the descriptor that holds it,
// -1 where none is held (nothing there to lock, a file that cannot be
// opened or locked), held where another writer kept it past deadline.
struct OwnLock {
  int fd = -1;
  bool held = false;
};

OwnLock lockOwnFile(const std::string& path, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // Opened without waiting or writing: any regular file takes the lock.
    auto opened = fs::OpenRegularFile("lock", path, O_RDONLY | O_NOFOLLOW);
    if (!opened.ok()) {
      return {};
    }
    const int fd = *opened;
    if (const int err = fs::LockExclusiveUntil(fd, deadline); err != 0) {
      ::close(fd);
      // A file system that keeps no such locks leaves the file unguarded
      // by it; the lock file, where one is taken, still is.
      if (err == ENOLCK || err == EOPNOTSUPP) return {};
      if (err == EWOULDBLOCK) return {-1, true};
      return {};
    }
    // A writer that renamed a new file over this one while this writer
    // waited leaves the old one locked: the new one is the lock.
    struct stat locked {}, at {};
    const bool there = ::stat(path.c_str(), &at) == 0;
    if (there && ::fstat(fd, &locked) == 0 && locked.st_dev == at.st_dev && locked.st_ino == at.st_ino) {
      return {fd, false};
    }
    ::close(fd);
  }
}

}  // namespace

FileLock::~FileLock() {
  // The file's own lock goes last, and goes also where no lock file was
  // made.
  struct OwnLockRelease {
    int fd;
    std::unique_ptr<fs::HeldFileLock>& registration;
    ~OwnLockRelease() {
      registration.reset();
      if (fd >= 0) ::close(fd);
    }
  } own{fileFd_, fileHeld_};
  if (lockPath_.empty()) return;
  // A signal meanwhile waits: once the lock file has gone its registration
  // must go too, or the signal would remove the lock file of the next
  // writer.
  signals::Held held;
  fs::testing::PauseInSave();
  // Folders made for the lock, where the file was not written in them, are
  // moved aside before the lock file goes: a writer waiting for the lock
  // then finds no folder and makes it again as its own, instead of taking
  // the lock in a folder this one is about to remove, which would then stay
  // behind, made by neither of them and removed by neither.
  std::vector<std::string> made = madeFolders_;
  std::string lockPath = lockPath_;
  std::string aside;
  struct stat written {};
  const std::string path = lockPath_.substr(0, lockPath_.size() - std::string_view(".lock").size());
  if (!made.empty() && ::lstat(path.c_str(), &written) != 0 && errno == ENOENT) {
    const std::string top = made.front();
    std::string name = ".";
    name += fs::Base(top);
    name += "." + std::to_string(::getpid()) + ".gone";
    const std::string away = fs::Join(fs::Dir(top), name);
    if (::renameat2(AT_FDCWD, top.c_str(), AT_FDCWD, away.c_str(), RENAME_NOREPLACE) == 0) {
      aside = away;
      const auto moved = [&](const std::string& p) {
        return p == top || p.starts_with(top + "/") ? away + p.substr(top.size()) : p;
      };
      for (std::string& folder : made) folder = moved(folder);
      lockPath = moved(lockPath);
    }
  }
  ::unlink(lockPath.c_str());
  onSignal_.reset();
  // The kernel lock goes once its file has: a writer that waits on that
  // file then finds it gone and takes the lock on the next.
  if (fd_ >= 0) ::close(fd_);
  removeMadeFolders(made);
  // What else stood in the folders goes back where it stood, unless a
  // writer has made the folder there again meanwhile.
  if (!aside.empty() && ::access(aside.c_str(), F_OK) == 0) {
    ::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, madeFolders_.front().c_str(), RENAME_NOREPLACE);
  }
  foldersOnSignal_.reset();
}

void FileLock::holdOwn(int fd) {
  if (fd < 0) return;
  fileFd_ = fd;
  fileHeld_ = std::make_unique<fs::HeldFileLock>(fd);
}

Result<FileLock> FileLock::Acquire(const std::string& path, const std::string& what, std::chrono::milliseconds wait,
                                   mode_t dirMode, LockProtocol protocol) {
  const std::string lockPath = path + ".lock";
  // The refusal where a running writer keeps the kernel's lock of held.
  const auto heldError = [&what](const std::string& file, const std::string& held) {
    return errors::New(what + " '" + file + "' is locked by another writer: a running program holds '" + held + "'");
  };
  const std::string dir = fs::Dir(lockPath);
  // A folder that takes no lock file leaves the file unchanged, with the
  // folder named: the rights to change are the folder's, not the file's.
  // A full disk or a quota reached is no matter of the folder's, and says
  // so.
  const auto noLock = [&](const Error& cause, const char* why) {
    const auto* sys = errors::As<io::SystemError>(cause);
    const int err = sys != nullptr ? sys->Errno() : 0;
    const std::string reason = err == ENOSPC   ? "the disk is full"
                               : err == EDQUOT ? "the disk quota is reached"
                                               : "the folder '" + dir + "' " + why;
    return errors::WithMessage(cause,
                               "cannot lock the " + what + " '" + path + "': " + reason + " (" + cause.Message() + ")");
  };
  // The folders made here leave with the lock unless the file is written
  // in them, and at once when no lock is taken.
  std::vector<std::string> made;
  std::unique_ptr<signals::Registration> foldersOnSignal;
  const auto makeDir = [&]() -> Error {
    // A signal between the mkdir and the registration would leave the
    // folder: it waits until the folder is registered.
    signals::Held held;
    auto folders = fs::MakeFolders(dir, dirMode);
    if (!folders.ok()) return folders.error();
    if (folders->empty()) return Error();
    made.insert(made.end(), folders->begin(), folders->end());
    auto registered = removeFoldersOnSignal(made);
    if (!registered.ok()) return registered.error();
    foldersOnSignal = std::move(registered).value();
    return Error();
  };
  const auto fail = [&](Error err) {
    removeMadeFolders(made);
    return err;
  };
  if (Error err = makeDir()) return fail(noLock(err, "cannot be made"));
  // Registered before the lock file exists and armed the moment it is
  // ours: a signal in between must neither leave our lock behind nor take
  // away another writer's.
  auto onSignal = signals::RemoveOnSignalOnceArmed(lockPath);
  if (!onSignal.ok()) return fail(onSignal.error());
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // Folders that other writers keep taking away are made again a few
  // times, not for ever.
  int remade = 0;
  for (;;) {
    const Attempt attempt = protocol == LockProtocol::kKernelLock ? tryKernelLock(lockPath, **onSignal)
                                                                  : tryCreateExclusive(lockPath, **onSignal);
    if (attempt.outcome == Attempt::kTaken) {
      FileLock lock(lockPath, attempt.fd, std::move(onSignal).value(), std::move(made), std::move(foldersOnSignal));
      if (protocol == LockProtocol::kKernelLock) {
        // Writers in a folder that takes no lock file lock the file itself:
        // this one does too, so that writers of both kinds exclude each
        // other. A file that cannot be opened is left to its read to say.
        OwnLock own = lockOwnFile(path, deadline);
        if (own.held) return heldError(path, path);
        lock.holdOwn(own.fd);
        // No other writer of the file runs: what a save of it left beside
        // it is of one that has ended.
        fs::RemoveLeftTemporaries(path);
      }
      fs::testing::PauseInSave();
      return lock;
    }
    if (attempt.outcome == Attempt::kNotAFile) {
      return fail(noLock(fs::NotRegularFileRefusal("lock", lockPath), "takes no lock file"));
    }
    // The folder went meanwhile: a writer that had made it took it away
    // with its lock. It is made again, by this writer now. A lock file
    // that went is looked for again at once.
    if (attempt.outcome == Attempt::kGone && attempt.err == ENOENT) {
      if (remade++ >= 10) return fail(noLock(io::PathError("lock", lockPath, ENOENT), "takes no lock file"));
      if (Error err = makeDir()) return fail(noLock(err, "cannot be made"));
      continue;
    }
    if (attempt.outcome == Attempt::kGone) continue;
    if (attempt.outcome == Attempt::kFailed) {
      const Error refused = noLock(io::PathError("lock", lockPath, attempt.err), "takes no lock file");
      // A file its user may write in a folder that takes no file of this
      // user's is locked by itself, and rewritten in place
      // (fs::WriteOptions::inPlaceWhereNoTemporary).
      const bool folderRefuses = attempt.err == EACCES || attempt.err == EPERM;
      if (protocol != LockProtocol::kKernelLock || !folderRefuses ||
          ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return fail(refused);
      }
      OwnLock own = lockOwnFile(path, deadline);
      if (own.held) return fail(heldError(path, path));
      if (own.fd < 0) return fail(refused);
      onSignal->reset();
      FileLock lock("", -1, nullptr, std::move(made), std::move(foldersOnSignal));
      lock.holdOwn(own.fd);
      fs::testing::PauseInSave();
      return lock;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      if (protocol == LockProtocol::kKernelLock) return fail(heldError(path, lockPath));
      return fail(errors::New(what + " '" + path + "' is locked by another writer: lock file '" + lockPath +
                              "' exists; remove it if no other program is changing the " + what));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace tarvix::cli
