/*
 * Answers whether a descriptor is a terminal and asks the kernel for its window size, turning each
 * failure into an error.
 */
#include "base/rawterm/size.h"

#include <errno.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "base/io/io.h"

namespace tarvix::rawterm {

bool IsTerminal(int fd) { return fd >= 0 && ::isatty(fd) == 1; }

Result<WindowSize> GetWindowSize(int fd) {
  struct winsize ws {};
  if (fd < 0) return errors::New("window size: not a terminal");
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return errors::Wrap(io::ErrnoError("ioctl", errno), "window size");
  // Thus a returned size has at least one column and one row.
  if (ws.ws_col == 0 || ws.ws_row == 0) return errors::New("window size: the terminal reports none");
  return WindowSize{ws.ws_col, ws.ws_row};
}

}  // namespace tarvix::rawterm
