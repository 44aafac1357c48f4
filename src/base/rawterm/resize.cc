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

// The pipe through which the handler reports a change. It is made by the
// first watch and lives as long as the process: a handler still running on
// another thread while a watch ends must never write into a descriptor that
// was closed and handed to some other file meanwhile.
std::atomic<int> notifyFd{-1};
int readEnd = -1;
std::atomic<bool> watching{false};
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
  bool expected = false;
  if (!watching.compare_exchange_strong(expected, true)) return errors::New("watch resize: already watched");
  if (readEnd < 0) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
      const int err = errno;
      watching.store(false);
      return errors::Wrap(io::ErrnoError("pipe", err), "watch resize");
    }
    readEnd = fds[0];
    notifyFd.store(fds[1]);
  }
  std::unique_ptr<ResizeWatch> watch(new ResizeWatch(readEnd));
  watch->Drain();  // what an earlier watch left unread
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = onWinch;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGWINCH, &sa, &previousWinch);
  return watch;
}

ResizeWatch::~ResizeWatch() {
  ::sigaction(SIGWINCH, &previousWinch, nullptr);
  watching.store(false);
}

void ResizeWatch::Drain() {
  char buf[64];
  while (::read(readFd_, buf, sizeof buf) > 0) {
  }
}

}  // namespace tarvix::rawterm
