// The one way the CLI replaces a file: readers see the old content or the
// new one, never a mix, and a crash leaves the old file in place.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "base/io/io.h"

namespace tarvix::fs {

// A file that takes the place of path only once it is complete: a new
// temporary file beside path, created with mode (less the umask), written
// through Write and renamed over path by Commit. Until then path is left as
// it was; a PendingFile dropped without a successful Commit removes its
// temporary file. Errors name path and the step, as WriteFileAtomic's do.
class PendingFile : public io::Writer {
 public:
  static Result<std::unique_ptr<PendingFile>> Create(const std::string& path, mode_t mode);
  ~PendingFile() override;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  Error Write(std::string_view data) override;
  int Fd() const override { return fd_; }
  // Syncs and closes the file, renames it over path and syncs the
  // directory. Once only; a failure removes the temporary file.
  Error Commit();

  const std::string& TempPath() const { return tmpPath_; }

 private:
  PendingFile(std::string path, int fd, std::string tmpPath)
      : path_(std::move(path)), fd_(fd), tmpPath_(std::move(tmpPath)) {}
  Error fail(std::string_view op, int err);

  std::string path_;
  int fd_;
  std::string tmpPath_;
  bool done_ = false;
};

// Writes data to a new temporary file beside path created with mode (less
// the umask), syncs it, renames it over path and syncs the directory. On
// failure the temporary file is removed and the error names path and the
// step ("write <path>: No space left on device"); the old file, if any, is
// left as it was.
Error WriteFileAtomic(const std::string& path, std::string_view data, mode_t mode);

}  // namespace tarvix::fs
