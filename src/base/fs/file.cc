#include "base/fs/file.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "base/io/io.h"

namespace tarvix::fs {
namespace {

// Reads the open file to its end, at most limit bytes, and closes it; the
// errors name path.
Result<std::string> readAndClose(int fd, const std::string& path, size_t limit) {
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular && static_cast<uint64_t>(st.st_size) > limit) {
    ::close(fd);
    return Error(std::make_shared<io::TooLargeError>(path, limit));
  }
  io::FdReader reader(fd);
  auto out = reader.ReadAll(limit, path);
  ::close(fd);
  if (!out.ok()) {
    // A read failure names the file like the open failure does.
    const auto* sys = errors::As<io::SystemError>(out.error());
    if (sys != nullptr && errors::As<io::TooLargeError>(out.error()) == nullptr) {
      return io::PathError("read", path, sys->Errno());
    }
  }
  return out;
}

}  // namespace

Result<std::string> ReadFile(const std::string& path, size_t limit) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return io::PathError("open", path, errno);
  return readAndClose(fd, path, limit);
}

Result<std::string> ReadRegularFile(const std::string& path, size_t limit) {
  auto fd = OpenRegularFile("read", path, O_RDONLY);
  if (!fd.ok()) return fd.error();
  return readAndClose(*fd, path, limit);
}

Result<int> OpenRegularFile(std::string_view op, const std::string& path, int flags, mode_t mode) {
  // Looked at before it is opened: opening a device can have effects of its
  // own, and opening a FIFO waits for a writer.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT || (flags & O_CREAT) == 0) return io::PathError("open", path, errno);
  } else if (!S_ISREG(st.st_mode)) {
    return NotRegularFileRefusal(op, path);
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return io::PathError("open", path, errno);
  // The name may have been taken by something else in between; the open
  // did not wait for it.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return NotRegularFileRefusal(op, path);
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    const int err = errno;
    ::close(fd);
    return io::PathError("open", path, err);
  }
  return fd;
}

Error NotRegularFileRefusal(std::string_view op, const std::string& path) {
  return errors::WithMessage(io::PathError(op, path, EINVAL), NotRegularFileError(op, path).Message());
}

Error NotRegularFileError(std::string_view op, const std::string& path) {
  return errors::New(std::string(op) + " " + path + ": not a regular file");
}

Error CheckRegularOrMissing(std::string_view op, const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return NotRegularFileError(op, path);
  return Error();
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

// MkdirAll, adding the folders it made to made (outermost first).
Error makeFolders(const std::string& path, mode_t mode, std::vector<std::string>& made) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Error();
    return io::PathError("mkdir", path, ENOTDIR);
  }
  // Create the parent first: skip trailing slashes, then the last element.
  size_t i = path.size();
  while (i > 0 && path[i - 1] == '/') --i;
  size_t j = i;
  while (j > 0 && path[j - 1] != '/') --j;
  if (j > 1) {
    TARVIX_RETURN_IF_ERROR(makeFolders(path.substr(0, j - 1), mode, made));
  }
  if (::mkdir(path.c_str(), mode) != 0) {
    const int err = errno;
    // Another process may have made it meanwhile, or path ends in "/.".
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Error();
    return io::PathError("mkdir", path, err);
  }
  made.push_back(path);
  return Error();
}

}  // namespace

Error MkdirAll(const std::string& path, mode_t mode) {
  std::vector<std::string> made;
  return makeFolders(path, mode, made);
}

Result<std::vector<std::string>> MakeFolders(const std::string& path, mode_t mode) {
  std::vector<std::string> made;
  if (Error err = makeFolders(path, mode, made)) {
    // What it made of a chain it could not finish goes again.
    for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
    return err;
  }
  return made;
}

Result<std::string> HomeDir(const env::Env& env) {
  std::string home = env.Get("HOME");
  if (!home.empty()) return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  int rc;
  while ((rc = ::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found)) == ERANGE) {
    buf.resize(buf.size() * 2);
  }
  if (rc == 0 && found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
    return std::string(found->pw_dir);
  }
  return errors::New("$HOME is not defined");
}

Result<std::string> HomeDir() { return HomeDir(*env::ProcessEnv()); }

}  // namespace tarvix::fs
