#include "base/rawterm/raw_mode.h"

#include <errno.h>
#include <termios.h>

#include "base/io/io.h"

namespace tarvix::rawterm {

Result<std::unique_ptr<RawMode>> RawMode::Enter(int fd) {
  struct termios saved;
  if (::tcgetattr(fd, &saved) != 0) return errors::Wrap(io::ErrnoError("tcgetattr", errno), "enter raw mode");
  struct termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Armed before the change, so no window exists in which a signal would
  // leave the terminal raw.
  RestoreGuard guard = RestoreGuard::Arm(-1, "", fd, &saved);
  for (;;) {
    if (::tcsetattr(fd, TCSAFLUSH, &raw) == 0) break;
    if (errno == EINTR) continue;
    return errors::Wrap(io::ErrnoError("tcsetattr", errno), "enter raw mode");
  }
  return std::unique_ptr<RawMode>(new RawMode(fd, std::make_unique<struct termios>(saved), std::move(guard)));
}

RawMode::RawMode(int fd, std::unique_ptr<struct termios> saved, RestoreGuard guard)
    : fd_(fd), saved_(std::move(saved)), guard_(std::move(guard)) {}

RawMode::~RawMode() { Restore(); }

void RawMode::Restore() {
  if (!saved_) return;
  // Keys typed ahead stay readable for whoever reads next.
  while (::tcsetattr(fd_, TCSANOW, saved_.get()) != 0 && errno == EINTR) {
  }
  saved_.reset();
  guard_.Disarm();
}

}  // namespace tarvix::rawterm
