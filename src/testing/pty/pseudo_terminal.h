// A pseudo-terminal for tests that stands in for a real one: code given its
// terminal end takes it for a terminal. Both ends close with it.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace tarvix::testing {

struct PseudoTerminal {
  PseudoTerminal() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    tty = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~PseudoTerminal() {
    if (tty >= 0) ::close(tty);
    if (master >= 0) ::close(master);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return tty >= 0; }
  int master = -1;
  int tty = -1;  // the terminal end
};

}  // namespace tarvix::testing
