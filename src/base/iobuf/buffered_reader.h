// A reader with read-ahead: line reads and byte-wise decoding take what they
// need and leave the rest for the next caller of the same reader.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "base/io/io.h"

namespace tarvix::io {

class BufferedReader : public Reader {
 public:
  static constexpr size_t kDefaultSize = 4096;

  // size is the most one read of the underlying reader asks for.
  explicit BufferedReader(std::shared_ptr<Reader> under, size_t size = kDefaultSize);

  // Serves buffered bytes first; reads the underlying reader only when
  // nothing is buffered.
  Error Read(std::string& out, size_t max) override;
  int Fd() const override { return under_->Fd(); }

  size_t Size() const { return size_; }

  // Reads up to and including the next '\n'. At end of input, `line` holds
  // what came before it (possibly nothing) and `eof` is true. A line of
  // more than max bytes with its '\n' is refused with a LineTooLongError
  // once at most max bytes and one more read are taken, however long it
  // goes on. The input then stands inside that line, so every later read of
  // this reader fails with the same error.
  Error ReadLine(std::string& line, bool& eof, size_t max);
  // Reads ahead until the bytes buffered hold a line end (one of the bytes
  // of ends) among their first max, or the input ends within max bytes;
  // else refuses as above. Decoders that take the line apart themselves
  // read it ahead with this.
  Error BufferLine(size_t max, std::string_view ends = "\n");

  // The bytes read ahead and not yet consumed.
  std::string_view Buffered() const { return std::string_view(buf_).substr(pos_); }
  void Consume(size_t n);
  // Appends one read of the underlying reader to the buffer. False at end
  // of input.
  Result<bool> Fill();

 private:
  std::shared_ptr<Reader> under_;
  size_t size_;
  std::string buf_;
  size_t pos_ = 0;
  std::string chunk_;
  Error refused_;  // the LineTooLongError of a refused line
};

// A line longer than its reader takes: "the line exceeds the size limit of
// 4096 bytes".
class LineTooLongError : public errors::ErrorImpl {
 public:
  explicit LineTooLongError(size_t limit) : limit_(limit) {}
  std::string Message() const override;
  size_t Limit() const { return limit_; }

 private:
  size_t limit_;
};

// One line of in, of at most max bytes as ReadLine takes it, and nothing
// after it: through the reader's own read-ahead when it is a BufferedReader
// (so that successive readers share it), else a byte at a time, so that the
// rest stays in the input for the next reader.
Error ReadLineOf(Reader& in, std::string& line, bool& eof, size_t max);

// The reader itself when it is a BufferedReader of at least minSize bytes,
// so that successive users share its read-ahead; else a new one over it.
std::shared_ptr<BufferedReader> Buffered(const std::shared_ptr<Reader>& r,
                                         size_t minSize = BufferedReader::kDefaultSize);

// The one reader of the process's standard input. Every question and every
// reader of the input goes through it, so that what one reads ahead (the
// answers piped for later questions) stays for the next. Not safe for
// concurrent readers: one question reads at a time.
std::shared_ptr<BufferedReader> BufferedStdin();

}  // namespace tarvix::io
