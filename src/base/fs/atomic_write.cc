#include "base/fs/atomic_write.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "base/fs/create_exclusive.h"
#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/fs/save_pause.h"
#include "base/io/io.h"

namespace tarvix::fs {

int LockExclusiveUntil(int fd, std::chrono::steady_clock::time_point deadline) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return err;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t, off_t);

// Set by tests only, before the writes they look at.
testing::InPlaceHooks inPlaceHooks;

// The mode a file rewritten in place is changed to first, of its own mode
// own (-1: its own stays).
int keptInPlaceMode(mode_t own, const WriteOptions& options) {
  const mode_t kept = own & ~options.keptModeDrops;
  return kept != own ? static_cast<int>(kept) : -1;
}

// The kernel locks of files that threads of this process hold while they
// save them (HeldFileLock).
struct HeldEntry {
  dev_t dev;
  ino_t ino;
  std::thread::id thread;
  const HeldFileLock* owner;
};
std::mutex heldMutex;
std::vector<HeldEntry>& heldLocks() {
  static std::vector<HeldEntry> held;
  return held;
}

// Whether this thread holds the kernel lock of the file open at fd.
bool lockHeldHere(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const std::lock_guard<std::mutex> guard(heldMutex);
  const auto self = std::this_thread::get_id();
  return std::any_of(heldLocks().begin(), heldLocks().end(), [&](const HeldEntry& e) {
    return e.dev == st.st_dev && e.ino == st.st_ino && e.thread == self;
  });
}

// Takes the kernel's lock of the open file, waiting at most a few seconds
// for another holder; 0 or the error. A lock this thread holds already is
// its own: another descriptor's lock would wait for it.
int lockForCopy(int fd) {
  if (lockHeldHere(fd)) return 0;
  const int err = LockExclusiveUntil(fd, std::chrono::steady_clock::now() + std::chrono::seconds(10));
  // A file system that keeps no such locks leaves the copy unguarded, as
  // it was before.
  return err == ENOLCK || err == EOPNOTSUPP ? 0 : err;
}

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

// Writes all of data at offset at of fd: 0 or an errno value, with wrote
// counting the bytes written. A write that takes nothing finds no room.
int writeAllAt(int fd, std::string_view data, off_t at, WriteFn write, off_t& wrote) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    data.remove_prefix(static_cast<size_t>(n));
    at += n;
    wrote += n;
  }
  return 0;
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

// Whether a reservation failed for want of the file system's support, not
// of room.
bool cannotReserve(int err) { return err == EOPNOTSUPP || err == ENOTSUP || err == ENOSYS || err == EINVAL; }

// The step a save names where it failed: one that found no room (a full
// disk, a quota) says it could not write, whatever the step.
const char* roomOr(int err, const char* op) { return err == ENOSPC || err == EDQUOT ? "write" : op; }

// A rewrite in place that failed before the file held any of the new
// content says so: the user of a file with other names may not tell a
// failed save's file from a part-new one.
Error leftAsItWas(const Error& cause) {
  return errors::WithMessage(cause, cause.Message() + "; the file is left as it was");
}

// Clones the blocks of from's bytes [offset, offset + length) over the same
// bytes of out, to the end of from where length is 0: 0 or an errno value.
int systemClone(int out, int from, off_t offset, off_t length) {
  const file_clone_range range{.src_fd = from,
                               .src_offset = static_cast<__u64>(offset),
                               .src_length = static_cast<__u64>(length),
                               .dest_offset = static_cast<__u64>(offset)};
  return ::ioctl(out, FICLONERANGE, &range) == 0 ? 0 : errno;
}

int cloneRange(int out, int from, off_t offset, off_t length) {
  const auto clone = inPlaceHooks.clone != nullptr ? inPlaceHooks.clone : systemClone;
  int err = 0;
  do {
    err = clone(out, from, offset, length);
  } while (err == EINTR);
  return err;
}

// Gives the file at from the name to, which no file may have yet: 0 or an
// errno value.
int systemKeepName(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  // A file system that takes no such rename (NFS) still takes a second
  // name, which is then the only one.
  if (::link(from, to) != 0) return errno;
  ::unlink(from);
  return 0;
}

// The block size of the file system of fd where an overwrite puts the new
// bytes in new blocks and frees the old ones only after (btrfs): there
// neither a reservation nor the room counted free proves that the
// overwrite finds room. 0 elsewhere.
off_t copyOnWriteBlock(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0 || fs.f_type != BTRFS_SUPER_MAGIC) return 0;
  return static_cast<off_t>(fs.f_bsize);
}

// Where the blocks of fd's file begin: the first extent's place on disk and
// its length, and the file's size. A clone that fails may have replaced
// the file's blocks from its start on, or none of them.
struct FirstBlocks {
  __u64 physical = 0, length = 0;
  __u32 flags = 0;
  off_t size = -1;
  bool known = false;

  bool operator==(const FirstBlocks&) const = default;
};

FirstBlocks firstBlocks(int fd) {
  FirstBlocks out;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return out;
  out.size = st.st_size;
  // The map, and room for one extent after it.
  alignas(fiemap) char query[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
  auto* map = reinterpret_cast<fiemap*>(query);
  map->fm_length = FIEMAP_MAX_OFFSET;
  map->fm_extent_count = 1;
  if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) return out;
  if (map->fm_mapped_extents == 1) {
    const fiemap_extent& first = map->fm_extents[0];
    out.physical = first.fe_physical;
    out.length = first.fe_length;
    out.flags = first.fe_flags & ~FIEMAP_EXTENT_LAST;
  }
  out.known = true;
  return out;
}

// Room for size bytes in fd's file, asked for before any of its bytes is
// overwritten: 0 or an errno value.
int reserveRoom(int fd, off_t size) {
  if (size == 0) return 0;
  const auto reserve = inPlaceHooks.reserve != nullptr ? inPlaceHooks.reserve : systemReserve;
  int err = 0;
  do {
    err = reserve(fd, size);
  } while (err == EINTR);
  return err;
}

// The new content of a file rewritten in place: the temporary file's, read
// back, or the caller's bytes where no temporary file could be made.
class InPlaceSource {
 public:
  InPlaceSource(int fd, off_t size) : fd_(fd), size_(size) {}
  explicit InPlaceSource(std::string_view data) : data_(data), size_(static_cast<off_t>(data.size())) {}

  off_t Size() const { return size_; }
  // The file that holds the content, whose blocks can be cloned; -1 for
  // the caller's bytes.
  int Fd() const { return fd_; }

  // Writes the content's bytes [from, to) to out at the same offsets: 0 or
  // an errno value, with readFailed set where reading it back failed and
  // wrote counting the bytes written.
  int CopyTo(int out, off_t from, off_t to, WriteFn write, bool& readFailed, off_t& wrote) const {
    readFailed = false;
    wrote = 0;
    if (fd_ < 0) {
      return writeAllAt(out, data_.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)), from, write,
                        wrote);
    }
    char buf[64 * 1024];
    while (from < to) {
      const ssize_t n = ::pread(fd_, buf, static_cast<size_t>(std::min<off_t>(to - from, sizeof buf)), from);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        readFailed = true;
        return n < 0 ? errno : EIO;
      }
      if (const int err = writeAllAt(out, std::string_view(buf, static_cast<size_t>(n)), from, write, wrote)) {
        return err;
      }
      from += n;
    }
    return 0;
  }

 private:
  int fd_ = -1;
  std::string_view data_;
  off_t size_;
};

// Why a rewrite in place failed; touched once the file may hold part of the
// new content.
struct RewriteFault {
  const char* op = nullptr;
  int err = 0;
  bool touched = false;
};

// Puts the blocks of the file open at from, whose content is newSize bytes
// long, in place of those of out, oldSize bytes long, in blocks of block
// bytes: the overwrite takes no new block for the data, only the file
// system's own records of them. A clone never shortens a file, and takes
// a last block partly filled only where it ends at or past the file's end:
// a shorter content has its whole blocks cloned, the file cut after them
// (a cut at a block's end writes nothing) and its last block cloned at the
// end. A clone refused at its start (no room for those records, a file
// mounted on its own, which takes no clone) leaves the old content whole;
// one that fails partway has replaced the file's first blocks, which is
// how the failure tells the one from the other.
RewriteFault cloneInPlace(int out, int from, off_t oldSize, off_t newSize, off_t block, bool sync) {
  const FirstBlocks before = firstBlocks(out);
  // Whether the file may have changed since before.
  const auto changed = [&] { return !before.known || firstBlocks(out) != before; };
  if (newSize >= oldSize) {
    if (newSize > 0) {
      if (const int err = cloneRange(out, from, 0, 0)) {
        return {roomOr(err, "clone the new content over"), err, changed()};
      }
    }
  } else {
    const off_t whole = newSize / block * block;
    if (whole > 0) {
      if (const int err = cloneRange(out, from, 0, whole)) {
        return {roomOr(err, "clone the new content over"), err, changed()};
      }
    }
    if (::ftruncate(out, whole) != 0) {
      const int err = errno;
      return {roomOr(err, "truncate"), err, whole > 0 || changed()};
    }
    if (newSize > whole) {
      if (const int err = cloneRange(out, from, whole, 0)) {
        return {roomOr(err, "clone the new content over"), err, true};
      }
    }
  }
  if (sync && ::fsync(out) != 0) return {"sync", errno, true};
  return {};
}

// Writes source over the file open at out, whose old content stays whole
// until the room for the new is taken: reserved where the file system can
// reserve, else taken by writing the part of the new content past the old
// end first (and synced where sync asks, so that a file system that finds
// its room only then says so), so that a full disk is met while every old
// byte stands, and the file is cut back to its old length. Only then is the
// old content overwritten, and what is left of a longer one cut off. A
// write that fails before it has overwritten a byte leaves the old content
// whole too, cut back to its length. Where an overwrite takes new blocks
// (btrfs), no room taken beforehand holds for it: the source's blocks are
// cloned instead, and a source in memory, which has none, is refused.
RewriteFault rewriteInPlace(int out, const InPlaceSource& source, bool sync) {
  struct stat st {};
  if (::fstat(out, &st) != 0) return {"stat", errno, false};
  const off_t oldSize = st.st_size, newSize = source.Size();
  if (const off_t block = copyOnWriteBlock(out); block > 0) {
    if (source.Fd() < 0) return {"clone the new content over", EOPNOTSUPP, false};
    return cloneInPlace(out, source.Fd(), oldSize, newSize, block, sync);
  }
  const WriteFn write = inPlaceHooks.write != nullptr ? inPlaceHooks.write : ::pwrite;
  bool readFailed = false;
  off_t wrote = 0;
  off_t overwritten = newSize;
  if (const int err = reserveRoom(out, newSize); err != 0) {
    if (!cannotReserve(err)) return {"write", err, false};
    if (newSize > oldSize) {
      int grown = source.CopyTo(out, oldSize, newSize, write, readFailed, wrote);
      if (grown == 0 && sync && ::fdatasync(out) != 0) grown = errno;
      if (grown != 0) {
        // Cutting a file short takes no room: the old content is left
        // whole, as long as it was.
        const bool cut = ::ftruncate(out, oldSize) == 0;
        return {readFailed ? "read back" : "write", grown, !cut};
      }
      overwritten = oldSize;
    }
  }
  if (const int err = source.CopyTo(out, 0, overwritten, write, readFailed, wrote)) {
    // Nothing of the old content overwritten: what was written past its
    // end goes again.
    const bool whole = wrote == 0 && (overwritten == newSize || ::ftruncate(out, oldSize) == 0);
    return {readFailed ? "read back" : "write", err, !whole};
  }
  if (oldSize > newSize && ::ftruncate(out, newSize) != 0) return {"truncate", errno, true};
  if (sync && ::fsync(out) != 0) return {"sync", errno, true};
  return {};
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

HeldFileLock::HeldFileLock(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  const std::lock_guard<std::mutex> guard(heldMutex);
  heldLocks().push_back({st.st_dev, st.st_ino, std::this_thread::get_id(), this});
}

HeldFileLock::~HeldFileLock() {
  const std::lock_guard<std::mutex> guard(heldMutex);
  std::erase_if(heldLocks(), [this](const HeldEntry& e) { return e.owner == this; });
}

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

namespace {

// The file a save of path replaces: path, or the file its links end in.
Result<std::string> targetOf(const std::string& path, const WriteOptions& options) {
  if (!options.followSymlinks) return path;
  return ResolveSymlinks(path);
}

}  // namespace

Result<std::unique_ptr<PendingFile>> PendingFile::Create(const std::string& path, const WriteOptions& options) {
  auto resolved = targetOf(path, options);
  if (!resolved.ok()) return resolved.error();
  const std::string target = *resolved;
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
    inPlaceMode = keptInPlaceMode(own, options);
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

namespace {

// The file itself opened for a rewrite in place and locked against other
// rewrites: the descriptor, or -1 with the step and the error.
int openForRewrite(const std::string& target, const char*& op, int& err) {
  // The file itself (no link at its place now): its mode, owner and other
  // names stay; it is never created here. Not truncated: its old content
  // stands until the new one is written over it.
  const int out = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (out < 0) {
    op = "open";
    err = errno;
    return -1;
  }
  // Two saves copying over one file at once would interleave their bytes,
  // where two renames leave one whole content: a copy waits for another's,
  // which is short, but not for a holder that never lets go.
  if ((err = lockForCopy(out)) != 0) {
    ::close(out);
    op = "lock";
    return -1;
  }
  return out;
}

// Rewrites the file open at out with source, its mode first changed to mode
// (-1: its own), and closes it.
RewriteFault rewriteOpened(int out, int mode, const InPlaceSource& source, bool sync) {
  // Bits the new content may not be seen with go before it is written.
  if (mode >= 0 && ::fchmod(out, static_cast<mode_t>(mode)) != 0) {
    const int err = errno;
    ::close(out);
    return {"chmod", err, false};
  }
  RewriteFault fault = rewriteInPlace(out, source, sync);
  // close can report a delayed write error (NFS).
  if (::close(out) != 0 && fault.op == nullptr) fault = {"close", errno, true};
  return fault;
}

// The rewrite in place of a file whose folder takes no temporary file, from
// the content in memory.
Error rewriteWithoutTemporary(const std::string& path, const std::string& target, std::string_view data, int mode,
                              bool sync, const Error& noTemporary) {
  const char* op = nullptr;
  int err = 0;
  const int out = openForRewrite(target, op, err);
  // A file that cannot be opened for it (none there, a link) leaves the
  // folder's refusal to say why nothing was saved.
  if (out < 0) return std::string_view(op) == "open" ? noTemporary : io::PathError(op, path, err);
  // Where an overwrite takes new blocks, only the blocks of a copy cloned
  // over the file rewrite it with room for certain, and there is no copy.
  if (copyOnWriteBlock(out) > 0) {
    ::close(out);
    return errors::WithMessage(noTemporary, noTemporary.Message() +
                                                "; on btrfs a file is rewritten in place only from a copy of the new "
                                                "content beside it");
  }
  signals::Held held;
  testing::PauseInSave();
  const RewriteFault fault = rewriteOpened(out, mode, InPlaceSource(data), sync);
  if (fault.op == nullptr) return Error();
  const Error cause = io::PathError(fault.op, path, fault.err);
  if (!fault.touched) return leftAsItWas(cause);
  return errors::WithMessage(
      cause, cause.Message() + "; its folder takes no copy of the new content, part of which the file may now hold");
}

}  // namespace

Error PendingFile::copyOverTarget() {
  const char* op = nullptr;
  int err = 0;
  const int out = openForRewrite(target_, op, err);
  if (out < 0) return fail(op, err);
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
  // The copy takes the name it is kept under before the target's first
  // byte is overwritten: a copy that a failure then names must not be
  // taken for one that an ended save left (RemoveLeftTemporaries), and a
  // sweep cannot tell the two by their age. Without that name, nothing is
  // overwritten.
  if (const int named = nameKept()) {
    ::close(out);
    return leftAsItWas(fail(roomOr(named, "keep the new content beside"), named));
  }
  const RewriteFault fault = rewriteOpened(out, inPlaceMode_, InPlaceSource(fd_, st.st_size), sync_);
  if (fault.op == nullptr) {
    drop();
    return Error();
  }
  // Once the target may hold part of the new content, the copy, the one
  // whole copy of it, is kept; otherwise it goes, and nothing is left.
  return fault.touched ? keep(fault.op, fault.err) : leftAsItWas(fail(fault.op, fault.err));
}

int PendingFile::nameKept() {
  // Out of the temporary files' pattern, which a later save may take for
  // one that an ended process left.
  const std::string kept = tmpPath_.substr(0, tmpPath_.size() - std::string_view(kTempSuffix).size()) + ".kept";
  const auto name = inPlaceHooks.keepName != nullptr ? inPlaceHooks.keepName : systemKeepName;
  if (const int err = name(tmpPath_.c_str(), kept.c_str())) return err;
  // The signal handler's registration of the old name goes with the rest
  // of the save, whose signals are held: it is either finished, removing
  // the copy, or the copy is kept.
  tmpPath_ = kept;
  return 0;
}

Error PendingFile::keep(std::string_view op, int err) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // The one whole copy of the new content stays for the user, a signal
  // notwithstanding.
  onSignal_.reset();
  done_ = true;
  const Error cause = io::PathError(op, path_, err);
  return errors::WithMessage(
      cause, cause.Message() + "; the file may now hold part of the new content, which is kept whole in " + tmpPath_);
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
  if (!file.ok()) {
    // The folder takes no temporary file, which its user may not write: the
    // file itself may still be written, over its old content.
    const auto* sys = errors::As<io::SystemError>(file.error());
    const bool noTemporary =
        sys != nullptr && sys->Op() == "create" && (sys->Errno() == EACCES || sys->Errno() == EPERM);
    if (!options.inPlaceWhereNoTemporary || !options.keepMode || !noTemporary) return file.error();
    auto target = targetOf(path, options);
    if (!target.ok()) return target.error();
    struct stat st {};
    if (::lstat(target->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return file.error();
    return rewriteWithoutTemporary(path, *target, data, keptInPlaceMode(st.st_mode & 07777, options), options.sync,
                                   file.error());
  }
  TARVIX_RETURN_IF_ERROR((*file)->Write(data));
  return (*file)->Commit();
}

}  // namespace tarvix::fs
