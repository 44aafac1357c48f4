#include "cli/fs/lockfile.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <thread>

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

}  // namespace

FileLock::~FileLock() {
  if (lockPath_.empty()) return;
  // A signal meanwhile waits: once the lock file has gone its registration
  // must go too, or the signal would remove the lock file of the next
  // writer.
  signals::Held held;
  fs::testing::PauseInSave();
  ::unlink(lockPath_.c_str());
  onSignal_.reset();
  removeMadeFolders(madeFolders_);
  foldersOnSignal_.reset();
}

Result<FileLock> FileLock::Acquire(const std::string& path, const std::string& what, std::chrono::milliseconds wait,
                                   mode_t dirMode) {
  const std::string lockPath = path + ".lock";
  const std::string dir = fs::Dir(lockPath);
  // A folder that takes no lock file leaves the file unchanged, with the
  // folder named: the rights to change are the folder's, not the file's.
  const auto noLock = [&](const Error& cause, const char* why) {
    return errors::WithMessage(cause, "cannot lock the " + what + " '" + path + "': the folder '" + dir + "' " + why +
                                          " (" + cause.Message() + ")");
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
    int fd = -1, openErrno = 0;
    {
      // A signal between the create and the Arm would leave our lock file
      // behind: it waits until the file is armed (or found not ours).
      signals::Held held;
      fd = ::open(lockPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      openErrno = errno;
      if (fd >= 0) (*onSignal)->Arm();
    }
    if (fd >= 0) {
      ::close(fd);
      fs::testing::PauseInSave();
      return FileLock(lockPath, std::move(onSignal).value(), std::move(made), std::move(foldersOnSignal));
    }
    // The folder went meanwhile: a writer that had made it took it away
    // with its lock. It is made again, by this writer now.
    if (openErrno == ENOENT && remade++ < 10) {
      if (Error err = makeDir()) return fail(noLock(err, "cannot be made"));
      continue;
    }
    if (openErrno != EEXIST) return fail(noLock(io::PathError("lock", lockPath, openErrno), "takes no lock file"));
    if (std::chrono::steady_clock::now() >= deadline) {
      return fail(errors::New(what + " '" + path + "' is locked by another writer: lock file '" + lockPath +
                              "' exists; remove it if no other program is changing the " + what));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace tarvix::cli
