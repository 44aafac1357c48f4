#include "base/iobuf/buffered_reader.h"

#include <algorithm>

namespace tarvix::io {

BufferedReader::BufferedReader(std::shared_ptr<Reader> under, size_t size)
    : under_(std::move(under)), size_(std::max<size_t>(size, 16)) {}

Error BufferedReader::Read(std::string& out, size_t max) {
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
  if (pos_ > 0) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  Error err = under_->Read(chunk_, size_);
  if (err) return err;
  if (chunk_.empty()) return false;
  buf_ += chunk_;
  return true;
}

Error BufferedReader::ReadLine(std::string& line, bool& eof) {
  line.clear();
  eof = false;
  for (;;) {
    std::string_view avail = Buffered();
    size_t nl = avail.find('\n');
    if (nl != std::string_view::npos) {
      line.append(avail.substr(0, nl + 1));
      Consume(nl + 1);
      return Error();
    }
    line.append(avail);
    Consume(avail.size());
    auto more = Fill();
    if (!more.ok()) return more.error();
    if (!*more) {
      eof = true;
      return Error();
    }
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
