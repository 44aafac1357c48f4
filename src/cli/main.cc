#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "cli/app/app.h"

// operator new as the standard has it, over the C allocator. The shipped
// executable's allocator (mimalloc) brings an operator new of its own that
// aborts the process without a word when the memory runs out, whatever
// handler is set; this one throws std::bad_alloc, which the readers of
// documents and the command's runner report as an error.
void* operator new(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = std::malloc(size)) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* operator new[](std::size_t size) { return ::operator new(size); }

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
