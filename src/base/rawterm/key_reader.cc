/*
 * Turns buffered input bytes into keys, reading more when those at hand form none. Next tries the
 * buffer, waits briefly if a sequence is cut short, and then reads; a timeout or the end of input
 * flushes what is left. Undecoded bytes stay buffered, apart from the LF of a split CR LF.
 */
#include "base/rawterm/key_reader.h"

#include <errno.h>
#include <poll.h>

namespace tarvix::rawterm {

KeyReader::KeyReader(std::shared_ptr<io::BufferedReader> in, std::chrono::milliseconds escapeWait)
    : in_(std::move(in)), escapeWait_(escapeWait) {}

std::optional<Key> KeyReader::NextBuffered(bool flush) {
  std::string_view buf = in_->Buffered();
  if (skipLF_ && !buf.empty()) {
    skipLF_ = false;
    if (buf[0] == '\n') {
      in_->Consume(1);
      buf = in_->Buffered();
    }
  }
  if (buf.empty()) return std::nullopt;
  DecodedKey d = DecodeKey(buf, flush);
  if (d.size == 0) return std::nullopt;
  if (d.key.type == KeyType::Enter && buf[0] == '\r') {
    if (buf.size() > 1 && buf[1] == '\n') {
      d.size = 2;
    } else if (buf.size() == 1) {
      // The LF may come with a later read, so Enter is returned now and the flag drops that LF
      // then.
      skipLF_ = true;
    }
  }
  in_->Consume(d.size);
  return d.key;
}

bool KeyReader::moreSoon() {
  int fd = in_->Fd();
  if (fd < 0) return true;  // a stream without a descriptor: just read on
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int n = ::poll(&p, 1, static_cast<int>(escapeWait_.count()));
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

Result<std::optional<Key>> KeyReader::Next() {
  for (;;) {
    if (auto k = NextBuffered(false)) return k;
    // Nothing more came in time, so a lone ESC becomes Escape here instead of blocking in Fill.
    if (Incomplete() && !moreSoon()) return NextBuffered(true);
    auto more = in_->Fill();
    if (!more.ok()) return more.error();
    if (!*more) return NextBuffered(true);
  }
}

}  // namespace tarvix::rawterm
