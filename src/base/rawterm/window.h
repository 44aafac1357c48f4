// The window size to draw for, from whichever of a view's streams is a
// terminal.
#pragma once

#include <initializer_list>
#include <optional>

#include "base/term/terminal.h"

namespace tarvix::rawterm {

// The size of the first descriptor that is a terminal reporting a size;
// nothing when none does.
std::optional<term::Size> WindowOf(std::initializer_list<int> fds);

}  // namespace tarvix::rawterm
