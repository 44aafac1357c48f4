// Settings of the allocator of the shipped executable (mimalloc), made
// before main runs.
#include <mimalloc.h>

namespace {

// Freed memory goes back to the system at once rather than some
// milliseconds later. A long listing frees each page it has printed while
// the next ones arrive, and the peak memory of such a command is what its
// user sees; a delay would keep the freed pages counted.
__attribute__((constructor)) void tuneAllocator() {
  mi_option_set(mi_option_decommit_delay, 0);
  mi_option_set(mi_option_segment_decommit_delay, 0);
}

}  // namespace
