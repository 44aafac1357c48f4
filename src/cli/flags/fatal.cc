#include "cli/flags/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace tarvix::flags {

void StopStartup(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace tarvix::flags
