#include "base/fs/atomic_write.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "base/fs/create_exclusive.h"
#include "base/fs/path.h"
#include "base/io/io.h"

namespace tarvix::fs {
namespace {

Error writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return io::ErrnoError("write", errno);
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return Error();
}

int errnoOf(const Error& err) {
  const auto* sys = errors::As<io::SystemError>(err);
  return sys != nullptr ? sys->Errno() : EIO;
}

}  // namespace

Error WriteFileAtomic(const std::string& path, std::string_view data, mode_t mode) {
  const std::string dir = Dir(path);
  // A hidden name, so that a file left by a crash does not stand out.
  std::string prefix = ".";
  prefix.append(Base(path));
  prefix.push_back('.');
  Result<CreatedFile> tmp = CreateExclusive(dir, prefix, ".tmp", mode);
  if (!tmp.ok()) return io::PathError("create", path, errnoOf(tmp.error()));
  const int fd = tmp->fd;
  const std::string& tmpPath = tmp->path;

  auto fail = [&](std::string_view op, int err, bool open) {
    if (open) ::close(fd);
    ::unlink(tmpPath.c_str());
    return io::PathError(op, path, err);
  };

  if (Error err = writeAll(fd, data)) return fail("write", errnoOf(err), true);
  if (::fsync(fd) != 0) return fail("sync", errno, true);
  // close can report a delayed write error (NFS); it counts as a failure.
  if (::close(fd) != 0) return fail("close", errno, false);
  if (::rename(tmpPath.c_str(), path.c_str()) != 0) return fail("rename", errno, false);

  // Make the rename itself durable. File systems that cannot sync a
  // directory say EINVAL; the data is in place regardless.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return io::PathError("sync directory of", path, errno);
  const int rc = ::fsync(dirFd);
  const int err = errno;
  ::close(dirFd);
  if (rc != 0 && err != EINVAL) return io::PathError("sync directory of", path, err);
  return Error();
}

}  // namespace tarvix::fs
