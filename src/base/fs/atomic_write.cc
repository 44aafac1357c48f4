#include "base/fs/atomic_write.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/fs/create_exclusive.h"
#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/fs/save_pause.h"
#include "base/io/io.h"

namespace tarvix::fs {
namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t);

// Set by tests only, before the writes they look at.
testing::InPlaceHooks inPlaceHooks;

// Takes the kernel's lock of the open file, waiting at most a few seconds
// for another holder; 0 or the error.
int lockForCopy(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EINTR) continue;
    // A file system that keeps no such locks leaves the copy unguarded, as
    // it was before.
    if (err == ENOLCK || err == EOPNOTSUPP) return 0;
    if (err != EWOULDBLOCK) return err;
    if (std::chrono::steady_clock::now() >= deadline) return err;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

Error writeAll(int fd, std::string_view data, WriteFn write = ::write) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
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

// Blocks for the first size bytes of fd's file: 0 or an errno value.
int systemReserve(int fd, off_t size) {
#if defined(__linux__)
  // The length stays: a reservation that the disk cuts short leaves the
  // file's content as it was.
  return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0 ? 0 : errno;
#else
  (void)fd;
  (void)size;
  return EOPNOTSUPP;
#endif
}

// Where the file system cannot reserve, the room it says it has free must
// hold what the file grows by; whether it does stays a guess (another
// writer may take it meanwhile).
int checkFreeRoom(int fd, off_t size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (size <= st.st_size) return 0;
  struct statvfs vfs {};
  // Nothing known (a file system that reports no sizes at all): the copy
  // tells.
  if (::fstatvfs(fd, &vfs) != 0 || vfs.f_blocks == 0) return 0;
  const auto growth = static_cast<unsigned long long>(size - st.st_size);
  const auto free = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
  return free < growth ? ENOSPC : 0;
}

// Room for size bytes in fd's file, taken before any of its bytes is
// overwritten: 0 or an errno value.
int reserveRoom(int fd, off_t size) {
  if (size == 0) return 0;
  const auto reserve = inPlaceHooks.reserve != nullptr ? inPlaceHooks.reserve : systemReserve;
  int err = 0;
  do {
    err = reserve(fd, size);
  } while (err == EINTR);
  if (err == EOPNOTSUPP || err == ENOTSUP || err == ENOSYS || err == EINVAL) return checkFreeRoom(fd, size);
  return err;
}

constexpr const char* kTempSuffix = ".tmp";

// The temporary files of target are ".<name>.<number>.tmp" beside it: a
// hidden name, so that a file left by a crash does not stand out.
std::string tempPrefix(const std::string& target) { return "." + Base(target) + "."; }

// A content the file's reader would refuse.
Error wouldExceed(const std::string& path, size_t limit) {
  return Error(std::make_shared<io::WouldExceedLimitError>(path, limit));
}

}  // namespace

void testing::SetInPlaceHooksForTest(const InPlaceHooks& hooks) { inPlaceHooks = hooks; }

Result<std::string> ResolveSymlinks(const std::string& path) {
  // The kernel's own bound on a chain of links.
  constexpr int kMaxLinks = 40;
  std::string current = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno == ENOENT) return current;
      return io::PathError("resolve", path, errno);
    }
    if (!S_ISLNK(st.st_mode)) return current;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0) return io::PathError("resolve", path, errno);
    target.resize(static_cast<size_t>(n));
    current = IsAbs(target) ? Clean(target) : Join(Dir(current), target);
  }
  return io::PathError("resolve", path, ELOOP);
}

Result<std::unique_ptr<PendingFile>> PendingFile::Create(const std::string& path, mode_t mode) {
  return Create(path, WriteOptions{.mode = mode});
}

Result<std::unique_ptr<PendingFile>> PendingFile::Create(const std::string& path, const WriteOptions& options) {
  std::string target = path;
  if (options.followSymlinks) {
    auto resolved = ResolveSymlinks(path);
    if (!resolved.ok()) return resolved.error();
    target = *resolved;
  }
  // What stands at the target, links followed, must be a regular file: the
  // rename would put a file in place of a device, FIFO or directory, which
  // whoever named it did not mean to lose.
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return NotRegularFileError("replace", path);
  const bool inPlace = options.keepHardLinks && exists && st.st_nlink > 1;
  mode_t mode = options.mode & 07777;
  bool exact = options.exactMode;
  int inPlaceMode = -1;
  // The file replaced itself, not the file behind a link that is replaced:
  // its bits are the ones kept, and its rights the ones asked.
  const bool replacesFile = exists && ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (options.keepMode && replacesFile) {
    const mode_t own = st.st_mode & 07777;
    mode = own & ~options.keptModeDrops;
    exact = true;
    if (mode != own) inPlaceMode = static_cast<int>(mode);
  }
  // The rights of this process, not of its real user: a program run with
  // another's rights writes as that one.
  if (options.refuseReadOnly && replacesFile && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return io::PathError("open", path, errno);
  }

  const std::string prefix = tempPrefix(target);
  auto tmp = CreateExclusiveRemovedOnSignal(Dir(target), prefix, kTempSuffix, exact ? (mode & 0700) : mode);
  if (!tmp.ok()) {
    // A file the signal handler could not take is not made, whatever the
    // system would allow.
    if (errors::As<io::SystemError>(tmp.error()) == nullptr) return errors::Wrap(tmp.error(), "create " + path);
    return io::PathError("create", path, errnoOf(tmp.error()));
  }
  std::unique_ptr<PendingFile> file(
      new PendingFile(path, target, tmp->file.fd, tmp->file.path, std::move(tmp->onSignal)));
  file->sync_ = options.sync;
  file->inPlace_ = inPlace;
  file->inPlaceWhenPinned_ = options.inPlaceWhenPinned;
  file->inPlaceMode_ = inPlaceMode;
  file->sizeLimit_ = options.sizeLimit;
  // The exact bits are set only once the file is ours alone: created with
  // at most the owner's bits, nobody else can open it in between.
  if (exact && ::fchmod(file->fd_, mode) != 0) return file->fail("chmod", errno);
  // A file rewritten in place that keeps no mode of its own gets the one a
  // new file would have: the mode may be what keeps others out of it.
  if (!options.keepMode && (inPlace || options.inPlaceWhenPinned)) {
    struct stat made {};
    if (::fstat(file->fd_, &made) != 0) return file->fail("stat", errno);
    file->inPlaceMode_ = static_cast<int>(made.st_mode & 07777);
  }
  testing::PauseInSave();
  return file;
}

PendingFile::~PendingFile() {
  if (!done_) drop();
}

void PendingFile::drop() {
  // Removed and unregistered at once: a signal in between would find the
  // name registered, which may by then be another's file.
  signals::Held held;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(tmpPath_.c_str());
  onSignal_.reset();
  done_ = true;
}

Error PendingFile::fail(std::string_view op, int err) {
  drop();
  return io::PathError(op, path_, err);
}

Error PendingFile::Write(std::string_view data) {
  if (done_ || closed_ || fd_ < 0) return io::PathError("write", path_, EBADF);
  if (sizeLimit_ != 0 && data.size() > sizeLimit_ - written_) {
    drop();
    return wouldExceed(path_, sizeLimit_);
  }
  if (Error err = writeAll(fd_, data)) return fail("write", errnoOf(err));
  written_ += data.size();
  return Error();
}

Error PendingFile::Close() {
  if (done_) return io::PathError("close", path_, EBADF);
  if (closed_) return Error();
  if (sync_ && ::fsync(fd_) != 0) return fail("sync", errno);
  // close can report a delayed write error (NFS); it counts as a failure.
  const int closed = ::close(fd_);
  fd_ = -1;
  closed_ = true;
  if (closed != 0) return fail("close", errno);
  return Error();
}

Error PendingFile::Commit() {
  if (done_ || (fd_ < 0 && !closed_)) return io::PathError("rename", path_, EBADF);
  testing::PauseInSave();
  if (inPlace_) {
    // The content is read back from the temporary file.
    if (closed_ && (fd_ = ::open(tmpPath_.c_str(), O_RDONLY | O_CLOEXEC)) < 0) return fail("read back", errno);
    return copyOverTarget();
  }
  if (Error err = Close()) return err;
  {
    // From here a signal finishes the save: the rename and the end of the
    // temporary file's registration are one step.
    signals::Held held;
    testing::PauseInSave();
    if (::rename(tmpPath_.c_str(), target_.c_str()) != 0) {
      const int err = errno;
      // A file mounted on its own stays where it is mounted; only its
      // content can change.
      if (!inPlaceWhenPinned_ || (err != EBUSY && err != EXDEV)) return fail("rename", err);
      fd_ = ::open(tmpPath_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ < 0) return fail("read back", errno);
      return copyOverTarget();
    }
    onSignal_.reset();
    done_ = true;
    testing::PauseInSave();
  }
  if (!sync_) return Error();

  // Make the rename itself durable. File systems that cannot sync a
  // directory say EINVAL; the data is in place regardless.
  const int dirFd = ::open(Dir(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return io::PathError("sync directory of", path_, errno);
  const int rc = ::fsync(dirFd);
  const int err = errno;
  ::close(dirFd);
  if (rc != 0 && err != EINVAL) return io::PathError("sync directory of", path_, err);
  return Error();
}

Error PendingFile::copyOverTarget() {
  // The file itself (no link at its place now): its mode, owner and other
  // names stay; it is never created here. Not truncated: its old content
  // stands until the new one is written over it.
  const int out = ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (out < 0) return fail("open", errno);
  // Two saves copying over one file at once would interleave their bytes,
  // where two renames leave one whole content: a copy waits for another's,
  // which is short, but not for a holder that never lets go.
  if (const int err = lockForCopy(out); err != 0) {
    ::close(out);
    return fail("lock", err);
  }
  // Once the target's first byte is overwritten the save can only be
  // finished: a signal waits for it.
  signals::Held held;
  testing::PauseInSave();
  // The complete content, read back from the temporary file.
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    ::close(out);
    return fail("read back", errno);
  }
  if (::lseek(fd_, 0, SEEK_SET) != 0) {
    ::close(out);
    return fail("read back", errno);
  }
  // Bits the new content may not be seen with go before it is written.
  if (inPlaceMode_ >= 0 && ::fchmod(out, static_cast<mode_t>(inPlaceMode_)) != 0) {
    const int err = errno;
    ::close(out);
    return fail("chmod", err);
  }
  if (const int err = reserveRoom(out, st.st_size); err != 0) {
    ::close(out);
    return fail("write", err);
  }
  // From the first byte written on, the target holds part of each content:
  // a failure keeps the temporary file, the one whole copy of the new.
  const WriteFn write = inPlaceHooks.write != nullptr ? inPlaceHooks.write : ::write;
  const auto failOver = [&](std::string_view op, int err) {
    ::close(out);
    return keep(op, err);
  };
  char buf[64 * 1024];
  while (true) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failOver("read back", errno);
    if (n == 0) break;
    if (Error err = writeAll(out, std::string_view(buf, static_cast<size_t>(n)), write)) {
      return failOver("write", errnoOf(err));
    }
  }
  // What is left of a longer old content goes.
  if (::ftruncate(out, st.st_size) != 0) return failOver("truncate", errno);
  if (sync_ && ::fsync(out) != 0) return failOver("sync", errno);
  if (::close(out) != 0) return keep("close", errno);
  drop();
  return Error();
}

Error PendingFile::keep(std::string_view op, int err) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Named out of the temporary files' pattern, which a later save may take
  // for one that an ended process left (RemoveLeftTemporaries). Where no
  // second name can be made, the file keeps its own.
  const std::string kept = tmpPath_.substr(0, tmpPath_.size() - std::string_view(kTempSuffix).size()) + ".kept";
  if (::link(tmpPath_.c_str(), kept.c_str()) == 0) {
    ::unlink(tmpPath_.c_str());
    tmpPath_ = kept;
  }
  // The one whole copy of the new content stays for the user, a signal
  // notwithstanding.
  onSignal_.reset();
  done_ = true;
  const Error cause = io::PathError(op, path_, err);
  return errors::WithMessage(cause, cause.Message() + "; the whole new content is kept in " + tmpPath_);
}

void RemoveLeftTemporaries(const std::string& path) {
  const std::string dir = Dir(path), prefix = tempPrefix(path);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const uid_t self = ::geteuid();
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (!name.starts_with(prefix) || !name.ends_with(kTempSuffix)) continue;
    const std::string_view number =
        name.substr(prefix.size(), name.size() - prefix.size() - std::string_view(kTempSuffix).size());
    // CreateExclusive's numbers: a 32-bit value in decimal.
    if (number.empty() || number.size() > 10 || number.find_first_not_of("0123456789") != std::string_view::npos) {
      continue;
    }
    // Only a file this user's saves could have made.
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != self) {
      continue;
    }
    ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

Error WriteFileAtomic(const std::string& path, std::string_view data, mode_t mode) {
  return WriteFileAtomic(path, data, WriteOptions{.mode = mode});
}

Error WriteFileAtomic(const std::string& path, std::string_view data, const WriteOptions& options) {
  if (options.sizeLimit != 0 && data.size() > options.sizeLimit) return wouldExceed(path, options.sizeLimit);
  auto file = PendingFile::Create(path, options);
  if (!file.ok()) return file.error();
  TARVIX_RETURN_IF_ERROR((*file)->Write(data));
  return (*file)->Commit();
}

}  // namespace tarvix::fs
