// Settings of the allocator of the shipped executable (mimalloc), made
// before main runs.
#include <mimalloc.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// A command lives for seconds and soon asks again for the memory it frees:
// giving that back to the system at once cost a long listing or log query a
// madvise or mprotect call and a page fault for each page taken again (14k
// faults instead of 1.7k for 100,000 log lines, a fifth of its CPU time).
// Freed memory goes back once it has stayed unused for 10 s, which a short
// command never reaches, while a long-running one (a followed log) still
// returns, as it goes on, what it no longer uses. The pages that wait add
// 0.3 to 1.2 MiB to the peak memory of such a command.
constexpr long kDecommitDelayMs = 10000;

void setDecommitDelays() {
  mi_option_set(mi_option_decommit_delay, kDecommitDelayMs);
  mi_option_set(mi_option_segment_decommit_delay, kDecommitDelayMs);
}

// mimalloc compares the name of an option with the environment case-blind,
// up to its 256th variable.
constexpr size_t kScannedVariables = 256;

bool isAllocatorVariable(const char* entry) {
  static constexpr char kPrefix[] = "MIMALLOC_";
  for (size_t i = 0; i + 1 < sizeof(kPrefix); ++i) {
    char c = entry[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kPrefix[i]) return false;
  }
  return true;
}

// mimalloc reads each of its options when its library starts, each by a scan
// of the whole environment: some thirty scans, 0.9k instructions for every
// variable at each start. When no variable names an option, every option
// takes its built-in value here, before any library starts, and mimalloc
// reads none. This runs before the C library has set environ (the
// environment comes as the third argument), so asking mimalloc for an
// option here gives its built-in value without a scan.
void settleAllocatorOptions(int, char**, char** envp) {
  if (envp == nullptr) return;
  for (size_t i = 0; i < kScannedVariables && envp[i] != nullptr; ++i) {
    if (isAllocatorVariable(envp[i])) return;
  }
  for (int i = 0; i < _mi_option_last; ++i) {
    const auto option = static_cast<mi_option_t>(i);
    mi_option_set(option, mi_option_get(option));
  }
  setDecommitDelays();
}

// The executable's pre-initialisers run before the constructors of the
// libraries it loads, mimalloc's among them.
[[gnu::used, gnu::section(".preinit_array")]] void (*const settleAllocatorOptionsFirst)(int, char**, char**) =
    settleAllocatorOptions;

// With MIMALLOC_ variables set, mimalloc has read the environment when this
// runs: the delays above are defaults that an option the user gave keeps
// its value against (mi_option_set_default leaves an option read from the
// environment alone).
__attribute__((constructor)) void tuneAllocator() {
  mi_option_set_default(mi_option_decommit_delay, kDecommitDelayMs);
  mi_option_set_default(mi_option_segment_decommit_delay, kDecommitDelayMs);
}

}  // namespace

// operator new as the standard has it, over malloc (which is mimalloc's).
// mimalloc's own operator new aborts the process without a word when the
// memory runs out, whatever handler is set; this one throws std::bad_alloc,
// which the readers of documents and the command's runner report as an
// error.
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
