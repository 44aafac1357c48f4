/*
 * Writes the message and a newline to standard error, then aborts.
 */
#include "cli/flags/fatal.h"

#include <cstdlib>

#include "base/io/io.h"

namespace tarvix::flags {

void StopStartup(const std::string& message) {
  (void)io::Stderr()->Write(message + "\n");
  std::abort();
}

}  // namespace tarvix::flags
