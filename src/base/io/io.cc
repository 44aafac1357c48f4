/*
 * Moves bytes between callers and file descriptors or in-memory strings, and turns errno values
 * into SystemError objects that HasErrno can later find in an error chain. The standard streams
 * are created on first use and then shared. Stderr wraps UnfilteredStderr in a filter that calls
 * StderrGate, whose rule sits in an atomic pointer that SetStderrGate may swap at run time.
 */
#include "base/io/io.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

#include "base/io/filtered_writer.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::io {

std::string SystemError::Message() const {
  std::string out = op_;
  if (!path_.empty()) out += " " + path_;
  out += ": ";
  out += strerror(errnum_);
  return out;
}

Error ErrnoError(std::string_view op, int errnum) {
  return Error(std::make_shared<SystemError>(std::string(op), "", errnum));
}

Error PathError(std::string_view op, std::string_view path, int errnum) {
  return Error(std::make_shared<SystemError>(std::string(op), std::string(path), errnum));
}

bool HasErrno(const Error& err, std::initializer_list<int> codes) {
  bool found = false;
  errors::Walk(err, [&](const Error& e) {
    // The cast also matches classes derived from SystemError, so a TooLargeError is found by
    // EFBIG.
    if (auto* s = dynamic_cast<const SystemError*>(e.get())) {
      for (int c : codes) found = found || s->Errno() == c;
    }
    return !found;
  });
  return found;
}

bool IsBrokenPipe(const Error& err) { return HasErrno(err, {EPIPE}); }
bool IsNotExist(const Error& err) { return HasErrno(err, {ENOENT}); }
bool IsPermission(const Error& err) { return HasErrno(err, {EACCES, EPERM}); }

TooLargeError::TooLargeError(std::string name, size_t limit)
    : SystemError("read", std::move(name), EFBIG), limit_(limit) {}

TooLargeError::TooLargeError(std::string op, std::string name, size_t limit)
    : SystemError(std::move(op), std::move(name), EFBIG), limit_(limit) {}

std::string TooLargeError::Reason() const { return "exceeds the size limit of " + SizeText(limit_); }

std::string WouldExceedLimitError::Reason() const { return "would exceed the size limit of " + SizeText(Limit()); }

std::string TooLargeError::Message() const {
  // Reason is virtual: a WouldExceedLimitError puts its own wording here, and the rest of the
  // message stays shared.
  const std::string what = Reason();
  // A stream without a name is named by whoever reads it ("read stdin: ").
  if (Path().empty()) return what;
  return Op() + " " + Path() + ": " + what;
}

std::string SizeText(size_t bytes) {
  constexpr size_t kMiB = size_t{1} << 20;
  // Only exact multiples take the short form: 33554432 gives "32 MiB", 1048577 gives "1048577
  // bytes". The first test keeps 0 from reading "0 MiB".
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

Result<std::string> Reader::ReadAll(size_t limit, std::string_view name) {
  constexpr size_t kChunk = 64 * 1024;
  std::string all, chunk;
  for (;;) {
    // One byte past the limit tells a long input from one of exactly limit.
    const size_t room = limit - all.size();
    // With a limit of 10 and 10 bytes read, room is 0 and one byte is asked for: none means
    // success, one means too long. all never grows past limit, so room cannot wrap, and room + 1
    // is computed only below kChunk, so it cannot overflow.
    Error err = Read(chunk, room < kChunk ? room + 1 : kChunk);
    if (err) return err;
    if (chunk.empty()) return all;
    if (chunk.size() > room) return Error(std::make_shared<TooLargeError>(std::string(name), limit));
    all += chunk;
  }
}

Error FdWriter::Write(std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrnoError("write", errno);
    }
    // write may take only part of data, and the loop sends the rest. After an error, what went out
    // earlier stays written.
    data.remove_prefix(static_cast<size_t>(n));
  }
  return Error();
}

Error CheckedFdWriter::Write(std::string_view data) {
  // Done outside the lock, which guards only failure_, so a blocked write does not hold up
  // FirstFailure.
  Error err = FdWriter::Write(data);
  if (err) {
    std::lock_guard<std::mutex> lock(mu_);
    if (!failure_) failure_ = err;
  }
  return err;
}

Error CheckedFdWriter::FirstFailure() const {
  std::lock_guard<std::mutex> lock(mu_);
  return failure_;
}

Error FdReader::Read(std::string& out, size_t max) {
  // read needs the room in out beforehand. Afterwards out is cut to the n bytes read, so an n of 0
  // leaves it empty, the sign of end of input.
  out.resize(max);
  for (;;) {
    ssize_t n = ::read(fd_, out.data(), max);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.clear();
      return ErrnoError("read", errno);
    }
    out.resize(static_cast<size_t>(n));
    return Error();
  }
}

Error StringWriter::Write(std::string_view data) {
  std::lock_guard<std::mutex> lock(mu_);
  buf_.append(data);
  return Error();
}

std::string StringWriter::str() const {
  std::lock_guard<std::mutex> lock(mu_);
  return buf_;
}

void StringWriter::clear() {
  std::lock_guard<std::mutex> lock(mu_);
  buf_.clear();
}

Error StringReader::Read(std::string& out, size_t max) {
  // pos_ never passes data_.size(), so the subtraction cannot wrap. "abc" read with a max of 2
  // gives "ab", "c", then an empty result.
  size_t n = std::min(max, data_.size() - pos_);
  out.assign(data_, pos_, n);
  pos_ += n;
  return Error();
}

std::shared_ptr<Writer> Stdout() {
  static auto w = std::make_shared<FdWriter>(STDOUT_FILENO);
  return w;
}
std::shared_ptr<Writer> UnfilteredStderr() {
  static auto w = std::make_shared<FdWriter>(STDERR_FILENO);
  return w;
}
std::shared_ptr<Writer> Stderr() {
  // Holds StderrGate itself, not the current rule, so a rule set after this first call still
  // applies.
  static auto w = std::make_shared<FilteredWriter>(UnfilteredStderr(), StderrGate);
  return w;
}
namespace {
std::atomic<std::string (*)(std::string_view)> stderrRule{nullptr};
}  // namespace

std::string StderrGate(std::string_view text) {
  // Loaded once, so the pointer tested is the pointer called even if SetStderrGate runs in
  // between. The acquire pairs with its release store: what the setting thread wrote before it is
  // visible to the rule.
  if (auto* const rule = stderrRule.load(std::memory_order_acquire)) return rule(text);
  return secrets::HeldSecrets().Hide(text);
}
void SetStderrGate(std::string (*gate)(std::string_view text)) { stderrRule.store(gate, std::memory_order_release); }
std::shared_ptr<Reader> Stdin() {
  static auto r = std::make_shared<FdReader>(STDIN_FILENO);
  return r;
}
std::shared_ptr<Writer> Discard() {
  static auto w = std::make_shared<DiscardWriter>();
  return w;
}

}  // namespace tarvix::io
