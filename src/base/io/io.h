// Byte streams that report failures as errors: the CLI must notice a full
// disk or a closed pipe on its primary output.
#pragma once

#include <initializer_list>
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
  // Writes data that has passed the secrets gate already, with what it may
  // leave standing (the CLI's own wording): a gate on the way lets it pass
  // as it is instead of searching it again.
  virtual Error WriteGated(std::string_view data) { return Write(data); }
  // The file descriptor behind the writer, or -1 (used for terminal checks).
  virtual int Fd() const { return -1; }
};

// Size limits of whole reads, so that a device or an endless pipe given as
// input fails with a clear error instead of exhausting memory. Documents a
// user hands the CLI (request bodies, edited resources) may be large; the
// small files it reads for itself (configuration, keys, tokens, caches)
// never come close to their limit.
inline constexpr size_t kDocumentSizeLimit = size_t{32} << 20;
inline constexpr size_t kSmallFileSizeLimit = size_t{1} << 20;

class Reader {
 public:
  virtual ~Reader() = default;
  // Reads up to max bytes into out (replacing its contents). An empty result
  // with no error means end of input.
  virtual Error Read(std::string& out, size_t max) = 0;
  virtual int Fd() const { return -1; }
  // Reads everything to the end, but no more than limit bytes: a longer
  // input fails with a TooLargeError for name (a path, or "" for a stream).
  Result<std::string> ReadAll(size_t limit, std::string_view name = "");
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

// An FdWriter that keeps the first failure of its writes, so that output
// some code writes without looking at the result (help, completion) is
// still known to have been lost when the program ends.
class CheckedFdWriter : public FdWriter {
 public:
  explicit CheckedFdWriter(int fd) : FdWriter(fd) {}
  Error Write(std::string_view data) override;
  // The error of the first write that failed; nil while none has.
  Error FirstFailure() const;

 private:
  mutable std::mutex mu_;
  Error failure_;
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

// The process's standard streams (shared, never closed). Every write on
// Stderr passes StderrGate: the person at the terminal, a file it is
// redirected to and a CI log never see a secret the process holds, whatever
// writes it (reports, warnings, prompts, the progress view, a child's
// output the CLI relays).
std::shared_ptr<Writer> Stdout();
std::shared_ptr<Writer> Stderr();
// Standard error without the gate: only for what hands the user a secret
// on purpose (a token the CLI generated and shows once), and for the
// logger's records, which are hidden before they reach any destination.
std::shared_ptr<Writer> UnfilteredStderr();
// text with every secret the process holds hidden, in any form it takes
// there; all else, terminal control sequences too, byte for byte as it is.
std::string StderrGate(std::string_view text);
// The rule of StderrGate, handed in by the layer that knows where a held
// value may stand (the SDK's, which leaves the platform's own IDs whole);
// until one is, every held value is hidden.
void SetStderrGate(std::string (*gate)(std::string_view text));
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

// An input longer than its reader allows. It is a file error (EFBIG) of
// the named path, so callers classify it like a file they cannot read:
// "read /dev/zero: exceeds the size limit of 32 MiB" ("exceeds the size
// limit of 32 MiB" for a stream without a name).
class TooLargeError : public SystemError {
 public:
  TooLargeError(std::string name, size_t limit);
  std::string Message() const override;
  size_t Limit() const { return limit_; }
  // The message without the operation and path: "exceeds the size limit
  // of 32 MiB".
  virtual std::string Reason() const;

 protected:
  TooLargeError(std::string op, std::string name, size_t limit);

 private:
  size_t limit_;
};

// A content that the reader of its file would refuse, refused by the
// writer before anything is written: "write <path>: would exceed the size
// limit of 1 MiB".
class WouldExceedLimitError : public TooLargeError {
 public:
  WouldExceedLimitError(std::string path, size_t limit) : TooLargeError("write", std::move(path), limit) {}
  std::string Reason() const override;
};

// "32 MiB" for whole mebibytes, else "<n> bytes".
std::string SizeText(size_t bytes);

// A file-path error: op, path and errno (Go's *PathError).
Error PathError(std::string_view op, std::string_view path, int errnum);
// True when err (or a cause) is a system error with ENOENT / EACCES|EPERM.
bool IsNotExist(const Error& err);
bool IsPermission(const Error& err);
// True when err (or a cause) is a system error with one of codes.
bool HasErrno(const Error& err, std::initializer_list<int> codes);

}  // namespace tarvix::io
