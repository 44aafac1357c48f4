// Stopping start-up on a malformed flag definition: a programming error of
// the command that defines the flag, which no user input can cause.
#pragma once

#include <string>

namespace tarvix::flags {

[[noreturn]] void StopStartup(const std::string& message);

}  // namespace tarvix::flags
