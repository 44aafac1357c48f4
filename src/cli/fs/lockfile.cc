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

FileLock::~FileLock() {
  if (lockPath_.empty()) return;
  // A signal meanwhile waits: once the lock file has gone its registration
  // must go too, or the signal would remove the lock file of the next
  // writer.
  signals::Held held;
  fs::testing::PauseInSave();
  ::unlink(lockPath_.c_str());
  onSignal_.reset();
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
  if (Error err = fs::MkdirAll(dir, dirMode)) return noLock(err, "cannot be made");
  // Registered before the lock file exists and armed the moment it is
  // ours: a signal in between must neither leave our lock behind nor take
  // away another writer's.
  auto onSignal = signals::RemoveOnSignalOnceArmed(lockPath);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int fd = -1, openErrno = 0;
    {
      // A signal between the create and the Arm would leave our lock file
      // behind: it waits until the file is armed (or found not ours).
      signals::Held held;
      fd = ::open(lockPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      openErrno = errno;
      if (fd >= 0) onSignal->Arm();
    }
    if (fd >= 0) {
      ::close(fd);
      fs::testing::PauseInSave();
      return FileLock(lockPath, std::move(onSignal));
    }
    if (openErrno != EEXIST) return noLock(io::PathError("lock", lockPath, openErrno), "takes no lock file");
    if (std::chrono::steady_clock::now() >= deadline) {
      return errors::New(what + " '" + path + "' is locked by another writer: lock file '" + lockPath +
                         "' exists; remove it if no other program is changing the " + what);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace tarvix::cli
