#include "base/rawterm/resize.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

#include "base/io/io.h"

namespace tarvix::rawterm {

namespace {

std::atomic<int> notifyFd{-1};
struct sigaction previousWinch;

void onWinch(int) {
  int saved = errno;
  int fd = notifyFd.load();
  if (fd >= 0) {
    char b = 1;
    (void)!::write(fd, &b, 1);  // a full pipe already says "changed"
  }
  errno = saved;
}

}  // namespace

Result<std::unique_ptr<ResizeWatch>> ResizeWatch::Start() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return errors::Wrap(io::ErrnoError("pipe", errno), "watch resize");
  int expected = -1;
  if (!notifyFd.compare_exchange_strong(expected, fds[1])) {
    ::close(fds[0]);
    ::close(fds[1]);
    return errors::New("watch resize: already watched");
  }
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = onWinch;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGWINCH, &sa, &previousWinch);
  return std::unique_ptr<ResizeWatch>(new ResizeWatch(fds[0], fds[1]));
}

ResizeWatch::~ResizeWatch() {
  ::sigaction(SIGWINCH, &previousWinch, nullptr);
  notifyFd.store(-1);
  ::close(readFd_);
  ::close(writeFd_);
}

void ResizeWatch::Drain() {
  char buf[64];
  while (::read(readFd_, buf, sizeof buf) > 0) {
  }
}

}  // namespace tarvix::rawterm
