// Reading and probing files and directories. Failures are io::PathError
// values, so io::IsNotExist and io::IsPermission classify them.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/env/env.h"
#include "base/errors/errors.h"

namespace tarvix::fs {

// The whole content of the file at path, which may hold at most limit bytes
// (io::kDocumentSizeLimit, io::kSmallFileSizeLimit): a larger file, or a
// device or pipe that gives more, fails with an io::TooLargeError naming
// the path and the limit.
Result<std::string> ReadFile(const std::string& path, size_t limit);

// The whole content of the regular file at path (links followed), for a
// file the CLI finds by itself or is about to rewrite: a FIFO, device,
// socket or directory there fails at once with NotRegularFileError("read",
// path), without waiting for a FIFO's writer. A missing file gives the open
// error (so io::IsNotExist holds); a file over limit an io::TooLargeError.
Result<std::string> ReadRegularFile(const std::string& path, size_t limit);

// The regular file at path (links followed) opened with flags (O_RDONLY,
// O_RDWR, O_CREAT...), for a file the CLI finds by itself rather than one a
// user names: anything else there fails at once, neither opening a device
// nor waiting for a FIFO's writer, with NotRegularFileRefusal(op, path). A missing file gives the open error (so
// io::IsNotExist holds) unless flags create it. The descriptor, the caller's
// to close, is close-on-exec and blocks as usual.
Result<int> OpenRegularFile(std::string_view op, const std::string& path, int flags, mode_t mode = 0);

// "<op> <path>: not a regular file", for a FIFO, device, socket or directory
// where the CLI reads or replaces one of the user's files.
Error NotRegularFileError(std::string_view op, const std::string& path);
// The same text over a file error of the path (EINVAL), so that callers
// classify it as a file they cannot read.
Error NotRegularFileRefusal(std::string_view op, const std::string& path);

// Nothing when path (links followed) is a regular file or nothing at all;
// NotRegularFileError(op, path) when something else stands there. Looks
// without opening anything.
Error CheckRegularOrMissing(std::string_view op, const std::string& path);

// True when something exists at path (symbolic links followed).
bool FileExists(const std::string& path);

// True when a and b name the same file (same device and inode); false when
// either cannot be examined.
bool SameFile(const std::string& a, const std::string& b);

// Creates path and any missing parents with mode (less the umask). A path
// that is already a directory is no error; one that exists as something
// else fails with "mkdir <path>: Not a directory".
Error MkdirAll(const std::string& path, mode_t mode);

// MkdirAll that says which folders it made, the outermost first (none when
// path was there; a folder another process made meanwhile is not counted).
// On failure the folders it made are removed again.
Result<std::vector<std::string>> MakeFolders(const std::string& path, mode_t mode);

// The user's home directory: $HOME when set and not empty, else the
// password database entry of the current user; "$HOME is not defined" when
// neither gives one.
Result<std::string> HomeDir(const env::Env& env);
Result<std::string> HomeDir();

}  // namespace tarvix::fs
