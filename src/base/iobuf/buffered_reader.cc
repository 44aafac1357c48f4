/*
 * Puts a buffer between callers and an underlying reader, so that lines can be found without
 * losing what follows them. Fill appends one read to buf_, Buffered shows the bytes from pos_ on,
 * and Consume moves pos_ past what a caller took. ReadLine has BufferLine read ahead until the
 * line is decided, then copies and consumes it. Once a line is refused, refused_ answers every
 * later read.
 */
#include "base/iobuf/buffered_reader.h"

#include <algorithm>

namespace tarvix::io {

// At least 16, since a read of 0 bytes would come back empty and pass for end of input.
BufferedReader::BufferedReader(std::shared_ptr<Reader> under, size_t size)
    : under_(std::move(under)), size_(std::max<size_t>(size, 16)) {}

Error BufferedReader::Read(std::string& out, size_t max) {
  if (refused_) {
    out.clear();
    return refused_;
  }
  if (pos_ == buf_.size()) {
    auto more = Fill();
    if (!more.ok()) {
      out.clear();
      return more.error();
    }
  }
  size_t n = std::min(max, buf_.size() - pos_);
  out.assign(buf_, pos_, n);
  Consume(n);
  return Error();
}

void BufferedReader::Consume(size_t n) {
  pos_ = std::min(pos_ + n, buf_.size());
  if (pos_ == buf_.size()) {
    buf_.clear();
    pos_ = 0;
  }
}

Result<bool> BufferedReader::Fill() {
  if (refused_) return refused_;
  if (pos_ > 0) {
    // Drops the consumed front, which moves the bytes: a view from Buffered must be taken anew
    // after this.
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  Error err = under_->Read(chunk_, size_);
  if (err) return err;
  if (chunk_.empty()) return false;
  buf_ += chunk_;
  return true;
}

Error BufferedReader::BufferLine(size_t max, std::string_view ends) {
  if (refused_) return refused_;
  // Each pass looks only at the bytes the last one added.
  for (size_t scanned = 0;;) {
    std::string_view avail = Buffered();
    std::string_view window = avail.substr(0, max);
    if (window.find_first_of(ends, scanned) != std::string_view::npos) return Error();
    scanned = window.size();
    // Exactly max bytes without a line end are not refused yet, as the input may end there. With
    // max 4096, the 4097th byte decides.
    if (avail.size() > max) {
      refused_ = Error(std::make_shared<LineTooLongError>(max));
      return refused_;
    }
    auto more = Fill();
    if (!more.ok()) return more.error();
    if (!*more) return Error();
  }
}

Error BufferedReader::ReadLine(std::string& line, bool& eof, size_t max) {
  line.clear();
  eof = false;
  TARVIX_RETURN_IF_ERROR(BufferLine(max));
  // Either the line ends within the bound or the input ends there.
  std::string_view avail = Buffered();
  size_t nl = avail.find('\n');
  eof = nl == std::string_view::npos;
  size_t n = eof ? avail.size() : nl + 1;
  // Copied before Consume, which may clear the buffer that avail points into.
  line.assign(avail.substr(0, n));
  Consume(n);
  return Error();
}

std::string LineTooLongError::Message() const { return "the line exceeds the size limit of " + SizeText(limit_); }

Error ReadLineOf(Reader& in, std::string& line, bool& eof, size_t max) {
  if (auto* buffered = dynamic_cast<BufferedReader*>(&in)) return buffered->ReadLine(line, eof, max);
  line.clear();
  eof = false;
  std::string byte;
  for (;;) {
    TARVIX_RETURN_IF_ERROR(in.Read(byte, 1));
    if (byte.empty()) {
      eof = true;
      return Error();
    }
    // Tested before the byte is added: with max 4, "abc\n" passes and "abcd\n" fails at its '\n'.
    if (line.size() == max) return Error(std::make_shared<LineTooLongError>(max));
    line += byte;
    if (byte.back() == '\n') return Error();
  }
}

std::shared_ptr<BufferedReader> Buffered(const std::shared_ptr<Reader>& r, size_t minSize) {
  if (auto b = std::dynamic_pointer_cast<BufferedReader>(r); b && b->Size() >= minSize) return b;
  return std::make_shared<BufferedReader>(r, minSize);
}

std::shared_ptr<BufferedReader> BufferedStdin() {
  static const auto in = std::make_shared<BufferedReader>(Stdin());
  return in;
}

}  // namespace tarvix::io
