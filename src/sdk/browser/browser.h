// Opening a web page in the user's browser through the system's opener
// program, started directly (no shell) with the URL as its one argument.
#pragma once

#include <string>
#include <vector>

#include "base/context/context.h"
#include "base/env/env.h"
#include "base/errors/errors.h"
#include "base/log/logger.h"

namespace tarvix::browser {

// The opener program of this system: "open" on macOS, "xdg-open" elsewhere.
const char* OpenerName();

// A prepared run of the opener.
struct OpenCommand {
  std::vector<std::string> argv;  // the program's path, then the URL
};

// The opener for url. Only http and https URLs are opened (anything else
// could name a local file or pass for an option); an error when the opener
// program is not on PATH.
Result<OpenCommand> Command(const Context& ctx, const std::string& url, const env::Env& env);
Result<OpenCommand> Command(const Context& ctx, const std::string& url);

// Runs the command to its end, collecting its combined output. A failure
// is the run's error joined with that output. The logger may be null.
Error Run(const Context& ctx, const log::Logger* logger, const OpenCommand& cmd);

}  // namespace tarvix::browser
