// What a key-driven prompt holds while it runs: raw input when the input is
// a terminal (undone on every way out), a key reader over the input, and a
// frame on the output.
#pragma once

#include <memory>

#include "base/errors/errors.h"
#include "base/rawterm/key_reader.h"
#include "base/rawterm/raw_mode.h"
#include "base/rawterm/restore.h"
#include "cli/interactive/prompt/frame.h"
#include "cli/interactive/prompt/streams.h"

namespace tarvix::interactive {

class KeySession {
 public:
  // With hideCursor the cursor is hidden while the session lives.
  static Result<std::unique_ptr<KeySession>> Open(const Streams& s, bool hideCursor);
  ~KeySession();
  KeySession(const KeySession&) = delete;
  KeySession& operator=(const KeySession&) = delete;

  rawterm::KeyReader& keys() { return keys_; }
  Frame& frame() { return frame_; }
  // The next key; ErrEOF() at end of input.
  Result<rawterm::Key> NextKey();
  // Styles and live redrawing are used: a person watches.
  bool live() const { return frame_.live(); }
  // Keys come from a terminal, one by one as typed (not a redirected input).
  bool typing() const { return raw_ != nullptr; }
  // The terminal's columns, 0 when unknown.
  int Width() const;

 private:
  KeySession(const Streams& s, bool live);

  Streams streams_;
  rawterm::KeyReader keys_;
  Frame frame_;
  std::unique_ptr<rawterm::RawMode> raw_;
  rawterm::RestoreGuard cursorGuard_;
  bool cursorHidden_ = false;
};

}  // namespace tarvix::interactive
