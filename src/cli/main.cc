#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "cli/app/app.h"

namespace {

// A standard stream the caller closed (`>&-`) would be taken by the next file
// the process opens: the run's log file as standard output would receive the
// command's output, as standard error its error report. Each closed one is
// held by /dev/null opened read-only instead: a closed input reads as its
// end, and a write to a closed output still fails.
void holdClosedStandardStreams(int, char**, char**) {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is taken, and every one below fd is open.
    if (::open("/dev/null", O_RDONLY) == fd) continue;
    static const char kMessage[] = "tarvix: cannot open /dev/null in place of a closed standard stream\n";
    (void)!::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    ::_exit(5);
  }
}

// Runs before the initialisers of the program and of every library it loads
// (the allocator, the RPC runtime's static state), so before anything of
// theirs can open a file.
[[gnu::used, gnu::section(".preinit_array")]] void (*const holdStreamsFirst)(int, char**, char**) =
    holdClosedStandardStreams;

}  // namespace

int main(int argc, char** argv) { return tarvix::cli::Main(argc, argv); }
