// The one way the CLI replaces a file: readers see the old content or the
// new one, never a mix, and a crash leaves the old file in place.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "base/io/io.h"
#include "base/signals/ending.h"

namespace tarvix::fs {

struct WriteOptions {
  // The permission bits of the file written.
  mode_t mode = 0600;
  // mode is applied as given; otherwise the umask takes its bits away.
  bool exactMode = false;
  // A file already at the target keeps its permission bits; mode applies
  // only to a new file (a link replaced by the file counts as none).
  // Without it, a file rewritten in place gets the mode a new one would.
  bool keepMode = false;
  // The bits that a kept mode loses (077 for a file that holds a key: not
  // the owner's own bits); a file rewritten in place is changed to the
  // mode left before its new content goes in.
  mode_t keptModeDrops = 0;
  // An existing file that this process may not write (its mode says so,
  // or a read-only file system) is left as it was, and the write fails as
  // writing it in place would: "open <path>: Permission denied". Without
  // it, a file whose directory is writable is replaced whatever its mode.
  bool refuseReadOnly = false;
  // A symbolic link at path is followed to the file it names, which is then
  // replaced, so the link stays a link. Otherwise the link itself is
  // replaced by the new file and whatever it pointed to is left alone.
  bool followSymlinks = false;
  // A file that has other names (hard links) is rewritten in place once the
  // new content is complete, so that every name keeps showing it: a rename
  // would leave the other names on the old file. Only then can a reader see
  // the file half copied; a failure before Commit leaves it as it was. Room
  // for the new content is taken before the old is overwritten: reserved,
  // or where the file system cannot reserve, by writing the part of the new
  // content past the old end first, which a full disk cuts back to the old
  // length. Where an overwrite takes new blocks (btrfs), which no room taken
  // beforehand holds for, the blocks of the complete copy are cloned over
  // the file instead, and a file that takes no such clone is left as it
  // was. A full disk or a quota so leaves the old content whole, and so
  // does any failure before the first old byte is overwritten, leaving no
  // copy. The copy has the name it is kept under (".<name>.<number>.kept")
  // before that byte: a failure after it (an I/O error) keeps the complete
  // new content there and names it in the error, and no later save takes
  // it for one that an ended save left; where that name cannot be given,
  // nothing is overwritten. A file with one name is replaced by the rename.
  // Off for a file that must never be written while it may be in use (a
  // program that may be running, which cannot be opened for writing), and
  // for one whose format is replaced whole, another name of it keeping the
  // old text.
  bool keepHardLinks = true;
  // Where the folder takes no temporary file (its user may not write it)
  // but the file there can be written, WriteFileAtomic rewrites the file in
  // place from the content given, as for keepHardLinks up to its first
  // overwritten byte; a failure after it has no copy of the new content to
  // keep, and says so. Not where an overwrite takes new blocks (btrfs),
  // which only a copy's clone rewrites with room for certain: the folder's
  // refusal then stands, and says so. Only with keepMode, and only for
  // writers that hold a lock of the file itself (HeldFileLock), since no
  // other lock file can be made there either.
  bool inPlaceWhereNoTemporary = false;
  // Where the rename cannot put the new file in place of the target, as
  // for a file mounted on its own (EBUSY) or on another file system than
  // its directory (EXDEV), the target is rewritten in place as for
  // keepHardLinks, with the same guarantees. Writers that may meet the
  // same file at once must hold a lock of their own.
  bool inPlaceWhenPinned = false;
  // The file and the rename are synced to disk before Commit returns.
  // Off for a writer of many files that can all be written again (generated
  // documentation): each sync waits for the disk. The replacement stays
  // atomic either way.
  bool sync = true;
  // The most the file's reader takes (0: no limit). A content past it is
  // refused before the target or a temporary file is touched: "write
  // <path>: would exceed the size limit of 1 MiB", so that no save leaves a
  // file that its reader then refuses.
  size_t sizeLimit = 0;
};

// Where something other than a regular file stands at path (links
// followed: a device, a FIFO, a directory), nothing is written and the
// result is "replace <path>: not a regular file".
//
// A signal that ends the process meanwhile (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT and the others of signals/ending.h) finishes the save or undoes
// it: until the rename the temporary file is removed and the
// target left as it was; the rename, or a rewrite in place once begun, is
// finished first. Nothing of the save is left either way.
//
// A file that takes the place of path only once it is complete: a new
// temporary file created exclusively beside the target with the options'
// mode, written through Write and renamed over the target by Commit. Until
// then the target is left as it was; a PendingFile dropped without a
// successful Commit removes its temporary file. Errors name path and the
// step, as WriteFileAtomic's do.
class PendingFile : public io::Writer {
 public:
  static Result<std::unique_ptr<PendingFile>> Create(const std::string& path, const WriteOptions& options);
  // With mode (less the umask), not following a link.
  static Result<std::unique_ptr<PendingFile>> Create(const std::string& path, mode_t mode);
  ~PendingFile() override;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  Error Write(std::string_view data) override;
  int Fd() const override { return fd_; }
  // Syncs and closes the file, complete, so that it can be used by its
  // TempPath (a program run, say) before Commit puts it in place; it stays
  // registered for removal by a signal, and is removed when the PendingFile
  // goes without a Commit. No Write after it. A failure removes the
  // temporary file.
  Error Close();
  // Closes the file as Close does (unless it is closed), renames it over
  // the target and syncs the directory (no syncs when the options say so).
  // Once only; a failure removes the temporary file, unless an in-place
  // rewrite had overwritten part of the target (keepHardLinks,
  // inPlaceWhenPinned).
  Error Commit();

  const std::string& TempPath() const { return tmpPath_; }

 private:
  PendingFile(std::string path, std::string target, int fd, std::string tmpPath,
              std::unique_ptr<signals::Registration> onSignal)
      : path_(std::move(path)),
        target_(std::move(target)),
        fd_(fd),
        tmpPath_(std::move(tmpPath)),
        onSignal_(std::move(onSignal)) {}
  // Closes and removes the temporary file, with the signals held.
  void drop();
  Error fail(std::string_view op, int err);
  // fail's error for a target already changed: the copy stays, under its
  // kept name, named in the error.
  Error keep(std::string_view op, int err);
  // Gives the temporary file the name it is kept under: 0 or an errno value.
  int nameKept();
  Error copyOverTarget();

  std::string path_;    // as the caller named it, for messages
  std::string target_;  // the file replaced: path_, or the file its links end in
  int fd_;
  std::string tmpPath_;
  std::unique_ptr<signals::Registration> onSignal_;  // removes tmpPath_
  size_t sizeLimit_ = 0;
  size_t written_ = 0;
  bool sync_ = true;
  bool inPlace_ = false;  // the target has other names: its content is replaced, not the file
  bool inPlaceWhenPinned_ = false;
  bool closed_ = false;  // Close has put the content on disk; fd_ is -1
  // The mode a target rewritten in place is changed to first; -1: its own.
  int inPlaceMode_ = -1;
  bool done_ = false;
};

// Writes data to a new temporary file created exclusively beside the target
// with the options' mode, syncs it, renames it over the target and syncs the
// directory. On failure the temporary file is removed and the error names
// path and the step ("write <path>: No space left on device"); the old file,
// if any, is left as it was (for a file rewritten in place, see
// keepHardLinks). A signal meanwhile, as for PendingFile.
Error WriteFileAtomic(const std::string& path, std::string_view data, const WriteOptions& options);

// The same with mode (less the umask), not following a link.
Error WriteFileAtomic(const std::string& path, std::string_view data, mode_t mode);

namespace testing {

// The calls the in-place rewrite makes to reserve room in the target, to
// write it, to clone the copy's blocks over it and to give the copy its
// kept name, for tests to put faults in; a null member is the system's own.
// reserve returns 0 or an errno value; write is as ::pwrite; clone puts the
// blocks of from's bytes [offset, offset + length) (to its end for a
// length of 0) in place of the same bytes of out, and keepName gives the
// file at from the name to, each 0 or an errno value.
struct InPlaceHooks {
  int (*reserve)(int fd, off_t size) = nullptr;
  ssize_t (*write)(int fd, const void* data, size_t size, off_t offset) = nullptr;
  int (*clone)(int out, int from, off_t offset, off_t length) = nullptr;
  int (*keepName)(const char* from, const char* to) = nullptr;
};
void SetInPlaceHooksForTest(const InPlaceHooks& hooks);

}  // namespace testing

// The kernel lock (flock(2)) of the file open at fd, which the calling
// thread holds while it saves the file: a rewrite in place of that file by
// this thread takes the lock as its own, where locking the file again on a
// descriptor of its own would wait for this one. Registered for the
// object's life; the caller takes and gives back the lock itself.
class HeldFileLock {
 public:
  explicit HeldFileLock(int fd);
  ~HeldFileLock();
  HeldFileLock(const HeldFileLock&) = delete;
  HeldFileLock& operator=(const HeldFileLock&) = delete;
};

// Removes the temporary files that saves of path left beside it
// (".<name>.<number>.tmp", made by this user): those of a process killed
// outright, which no handler could remove. Only for a writer that holds a
// lock every other writer of path takes first, so that none of them is
// saving meanwhile: another's save in progress would lose its file. A copy
// that a rewrite in place may name in an error has its kept name before
// the rewrite begins, and stays.
void RemoveLeftTemporaries(const std::string& path);

// The kernel lock (flock, exclusive) of the file open as fd, asked again
// until deadline while another holder keeps it: 0, or the errno of the
// refusal (EWOULDBLOCK where the holder kept it past deadline).
int LockExclusiveUntil(int fd, std::chrono::steady_clock::time_point deadline);

// The file a chain of symbolic links at path ends in: path itself when it is
// no link or does not exist; a link to a missing file gives that file's path.
// Relative link targets count from the link's directory. Fails on a loop
// ("resolve <path>: Too many levels of symbolic links").
Result<std::string> ResolveSymlinks(const std::string& path);

}  // namespace tarvix::fs
