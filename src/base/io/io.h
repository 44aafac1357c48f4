// Byte streams that report failures as errors: the CLI must notice a full
// disk or a closed pipe on its primary output.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::io {

class Writer {
 public:
  virtual ~Writer() = default;
  virtual Error Write(std::string_view data) = 0;
  // The file descriptor behind the writer, or -1 (used for terminal checks).
  virtual int Fd() const { return -1; }
};

class Reader {
 public:
  virtual ~Reader() = default;
  // Reads up to max bytes into out (replacing its contents). An empty result
  // with no error means end of input.
  virtual Error Read(std::string& out, size_t max) = 0;
  virtual int Fd() const { return -1; }
  // Reads everything to the end.
  Result<std::string> ReadAll();
};

// Writes to a file descriptor, retrying partial writes and EINTR. A closed
// pipe gives an error for which IsBrokenPipe() is true.
class FdWriter : public Writer {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}
  Error Write(std::string_view data) override;
  int Fd() const override { return fd_; }

 private:
  int fd_;
};

class FdReader : public Reader {
 public:
  explicit FdReader(int fd) : fd_(fd) {}
  Error Read(std::string& out, size_t max) override;
  int Fd() const override { return fd_; }

 private:
  int fd_;
};

// Collects everything written (tests, captured output).
class StringWriter : public Writer {
 public:
  Error Write(std::string_view data) override;
  std::string str() const;
  void clear();

 private:
  mutable std::mutex mu_;
  std::string buf_;
};

class StringReader : public Reader {
 public:
  explicit StringReader(std::string data) : data_(std::move(data)) {}
  Error Read(std::string& out, size_t max) override;

 private:
  std::string data_;
  size_t pos_ = 0;
};

class DiscardWriter : public Writer {
 public:
  Error Write(std::string_view) override { return Error(); }
};

// The process's standard streams (shared, never closed).
std::shared_ptr<Writer> Stdout();
std::shared_ptr<Writer> Stderr();
std::shared_ptr<Reader> Stdin();
std::shared_ptr<Writer> Discard();

// True when err (or a cause) is a write to a closed pipe.
bool IsBrokenPipe(const Error& err);

// An error from errno with the operation's name: "write: Broken pipe".
Error ErrnoError(std::string_view op, int errnum);

// The operating system's error kinds, found through a chain with As<>.
class SystemError : public errors::ErrorImpl {
 public:
  SystemError(std::string op, std::string path, int errnum)
      : op_(std::move(op)), path_(std::move(path)), errnum_(errnum) {}
  // "op path: strerror" (or "op: strerror" without a path).
  std::string Message() const override;
  int Errno() const { return errnum_; }
  const std::string& Op() const { return op_; }
  const std::string& Path() const { return path_; }

 private:
  std::string op_, path_;
  int errnum_;
};

// A file-path error: op, path and errno (Go's *PathError).
Error PathError(std::string_view op, std::string_view path, int errnum);
// True when err (or a cause) is a system error with ENOENT / EACCES|EPERM.
bool IsNotExist(const Error& err);
bool IsPermission(const Error& err);

}  // namespace tarvix::io
