// Showing text through a pager program: started without a shell, fed the
// text on its standard input, writing to the terminal itself.
#pragma once

#include <string>

#include "base/context/context.h"

namespace tarvix::usage {

struct PagerResult {
  std::string errOutput;  // what the pager wrote to its error output
  bool ok = false;        // it started and exited with status 0
};

// Runs pagerCommand, "program arg1 arg2": the text is cut at its first blank
// into the program and the rest, and the rest at every single blank into
// the arguments (two blanks in a row give an empty argument); no quoting.
// The program is looked up in PATH. Its standard output is the process's,
// its standard input is input. Cancelling ctx ends it. Interrupt and quit
// signals from the terminal are left to the pager while it runs, and a
// pager that quits before reading all its input ends nothing but itself.
PagerResult TryPager(const Context& ctx, const std::string& pagerCommand, const std::string& input);

// The program and arguments of a pager command, as TryPager splits it.
std::vector<std::string> SplitPagerCommand(const std::string& pagerCommand);

}  // namespace tarvix::usage
