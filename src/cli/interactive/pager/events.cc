/*
 * Lets one thread sleep in poll(2) on input, window-size changes and a self-pipe, while another
 * ends that sleep by writing a byte to the pipe. The byte stays until a Wait drains it, so a Wake
 * that comes first is kept, and several merge into one.
 */
#include "cli/interactive/pager/events.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "base/io/io.h"

namespace tarvix::interactive {

Result<std::unique_ptr<EventWaiter>> EventWaiter::Make() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return io::ErrnoError("pipe", errno);
  return std::unique_ptr<EventWaiter>(new EventWaiter(fds[0], fds[1]));
}

EventWaiter::~EventWaiter() {
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

void EventWaiter::Wake() {
  char b = 1;
  // A full pipe already holds a wake-up.
  while (::write(wakeWrite_, &b, 1) < 0 && errno == EINTR) {
  }
}

Result<EventWaiter::Ready> EventWaiter::Wait(int inputFd, int resizeFd, int timeoutMs) {
  // poll(2) skips a negative descriptor and leaves its revents 0, so resizeFd may be -1.
  pollfd fds[3] = {{wakeRead_, POLLIN, 0}, {inputFd, POLLIN, 0}, {resizeFd, POLLIN, 0}};
  for (;;) {
    int n = ::poll(fds, 3, timeoutMs);
    if (n < 0) {
      if (errno == EINTR) continue;
      return io::ErrnoError("poll", errno);
    }
    Ready r;
    if (fds[0].revents != 0) {
      char buf[64];
      while (::read(wakeRead_, buf, sizeof buf) > 0) {
      }
      r.woken = true;
    }
    // A hang-up or error counts as input too; the caller learns which by reading.
    r.input = fds[1].revents != 0;
    r.resized = fds[2].revents != 0;
    return r;
  }
}

}  // namespace tarvix::interactive
