// Reads keys from an input stream. A lone ESC is told apart from the start
// of an escape sequence by waiting briefly for the rest when the input is a
// file descriptor; bytes not yet decoded stay in the buffered reader for its
// next user.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "base/errors/errors.h"
#include "base/iobuf/buffered_reader.h"
#include "base/rawterm/keys.h"

namespace tarvix::rawterm {

// How long the rest of an escape sequence may take to arrive.
inline constexpr std::chrono::milliseconds kEscapeWait{50};

class KeyReader {
 public:
  explicit KeyReader(std::shared_ptr<io::BufferedReader> in, std::chrono::milliseconds escapeWait = kEscapeWait);

  // The next key; nothing at end of input.
  Result<std::optional<Key>> Next();

  // The next key among the bytes already read, without reading. With flush,
  // an incomplete sequence is decoded as it stands.
  std::optional<Key> NextBuffered(bool flush);
  // Bytes are buffered that do not yet form a key.
  bool Incomplete() const { return !in_->Buffered().empty(); }
  // One read of the input into the buffer; false at end of input.
  Result<bool> Fill() { return in_->Fill(); }

  io::BufferedReader& Input() { return *in_; }
  std::chrono::milliseconds EscapeWait() const { return escapeWait_; }

 private:
  // True when input arrives on the descriptor within the escape wait.
  bool moreSoon();

  std::shared_ptr<io::BufferedReader> in_;
  std::chrono::milliseconds escapeWait_;
  bool skipLF_ = false;  // a CR was taken as Enter; a LF right after it is the same key
};

}  // namespace tarvix::rawterm
