// Terminal facts for drawing: whether a descriptor is a terminal and how
// large its window is.
#pragma once

#include "base/errors/errors.h"

namespace tarvix::rawterm {

bool IsTerminal(int fd);

struct WindowSize {
  int cols = 0;
  int rows = 0;
};
// The window of the terminal on fd; an error when fd is not a terminal or
// reports no size.
Result<WindowSize> GetWindowSize(int fd);

}  // namespace tarvix::rawterm
