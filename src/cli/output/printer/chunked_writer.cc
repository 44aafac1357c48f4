#include "cli/output/printer/chunked_writer.h"

#include "base/term/terminal.h"
#include "base/text/quote.h"

namespace tarvix::output {

namespace {

// The bytes of the sequence a lead byte starts, as the UTF-8 decoder of the
// escaping reads them; 1 for a byte that starts no sequence.
size_t SequenceLength(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 1;
}

}  // namespace

size_t WholeCharactersPrefix(std::string_view text) {
  // A byte from 0xC0 up never continues a sequence, so the decoder always
  // starts at one; only the last such byte can begin a sequence that runs
  // past the end, and only when it is among the last three.
  const size_t n = text.size();
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto b = static_cast<unsigned char>(text[n - back]);
    if (b < 0xC0) continue;
    return SequenceLength(b) > back ? n - back : n;
  }
  return n;
}

ChunkedWriter::ChunkedWriter(io::Writer& w, size_t chunk)
    : w_(w), chunk_(chunk), terminal_(term::IsTerminal(w.Fd())) {
  text_.reserve(chunk_ + chunk_ / 4);
}

void ChunkedWriter::Write(bool last) {
  if (stopped_) {
    text_.clear();
    return;
  }
  std::string_view piece = text_;
  if (terminal_ && !last) piece = piece.substr(0, WholeCharactersPrefix(piece));
  if (piece.empty()) return;
  Error err;
  if (!terminal_ || text::ControlFreePrefix(piece) == piece.size()) {
    err = w_.Write(piece);
  } else {
    escaped_.clear();
    text::AppendEscapedControls(escaped_, piece);
    err = w_.Write(escaped_);
  }
  if (err) {
    err_ = err;
    stopped_ = true;
  }
  last_ = piece.back();
  text_.erase(0, piece.size());
}

Error ChunkedWriter::Finish() {
  if (!text_.empty()) Write(true);
  return err_;
}

void ChunkedWriter::Discard() {
  text_.clear();
  stopped_ = true;
}

}  // namespace tarvix::output
