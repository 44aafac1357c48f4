#include "base/rawterm/window.h"

namespace tarvix::rawterm {

std::optional<term::Size> WindowOf(std::initializer_list<int> fds) {
  for (int fd : fds) {
    if (!term::IsTerminal(fd)) continue;
    auto size = term::GetSize(fd);
    // Some pseudo-terminals report no size at all.
    if (size.ok() && size->cols > 0 && size->rows > 0) return *size;
  }
  return std::nullopt;
}

}  // namespace tarvix::rawterm
