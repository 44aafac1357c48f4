// The path under which the executable was started. A program started through
// a symbolic link found on the search path keeps the link's path, so that a
// self-update or a credential helper calls back the same entry point.
#pragma once

#include <string>

namespace tarvix::cli {

// Computed once from the executable's own path and the first argument.
const std::string& InvokedBinPath();
// The first command-line argument exactly as given; empty when there was
// none.
const std::string& InvokedArg0();
// Fixes InvokedBinPath and InvokedArg0 from argv[0]; called first thing in
// main.
void InitInvokedBinPath(const char* argv0);

// The rule itself: the looked-up argument when it names the same file as the
// executable, else the executable path.
std::string ComputeInvokedBinPath(const std::string& executablePath, const std::string& firstArg);

}  // namespace tarvix::cli
