// Opening a URL in the person's browser through the system's opener, run as
// a program with an argument vector (no shell ever sees the URL).
#pragma once

#include <string>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/logging/logger.h"

namespace tarvix::browser {

// A prepared command: the program found on the search path and its
// arguments (the URL alone), bound to a context that stops it when it ends.
struct Command {
  std::string path;
  std::vector<std::string> args;
  Context ctx;

  // The command line as text, for logs.
  std::string String() const;
};

// The system opener ("open" on macOS, "xdg-open" elsewhere) with url as its
// single argument; fails with the search-path error when it is not found.
Result<Command> NewCommand(const Context& ctx, const std::string& url);

// Runs the command to its end with standard output and error collected
// together. A failure is joined with an error whose text is that output.
Error Run(const Context& ctx, const sdklog::Logger* logger, const Command& cmd);

}  // namespace tarvix::browser
