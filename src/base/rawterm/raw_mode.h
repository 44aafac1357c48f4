// Raw keyboard input on a terminal: keys arrive one at a time, unechoed,
// with Ctrl+C, Ctrl+D and Ctrl+Z as plain bytes. The previous settings come
// back when the RawMode ends, and also when the process exits or is ended by
// a signal meanwhile (see restore.h).
#pragma once

#include <memory>

#include "base/errors/errors.h"
#include "base/rawterm/restore.h"

struct termios;

namespace tarvix::rawterm {

class RawMode {
 public:
  // Output processing is left as it was. Fails when fd is not a terminal.
  static Result<std::unique_ptr<RawMode>> Enter(int fd);
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  // Puts the saved settings back; later calls do nothing.
  void Restore();

 private:
  RawMode(int fd, std::unique_ptr<struct termios> saved, RestoreGuard guard);
  int fd_;
  std::unique_ptr<struct termios> saved_;  // null once restored
  RestoreGuard guard_;
};

}  // namespace tarvix::rawterm
