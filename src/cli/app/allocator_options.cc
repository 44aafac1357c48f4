// Settings of the allocator of the shipped executable (mimalloc), made
// before main runs.
#include <mimalloc.h>

namespace {

// A command lives for seconds and soon asks again for the memory it frees:
// giving that back to the system at once cost a long listing or log query a
// madvise or mprotect call and a page fault for each page taken again (14k
// faults instead of 1.7k for 100,000 log lines, a fifth of its CPU time).
// Freed memory goes back once it has stayed unused for 10 s, which a short
// command never reaches, while a long-running one (a followed log) still
// returns, as it goes on, what it no longer uses. The pages that wait add
// 0.3 to 1.2 MiB to the peak memory of such a command.
// These are defaults: a MIMALLOC_* variable the user set wins, as
// mi_option_set_default leaves an option given in the environment alone
// whether mimalloc has read it before this runs or reads it later
// (mi_option_set would override it).
__attribute__((constructor)) void tuneAllocator() {
  mi_option_set_default(mi_option_decommit_delay, 10000);          // milliseconds
  mi_option_set_default(mi_option_segment_decommit_delay, 10000);  // milliseconds
}

}  // namespace
