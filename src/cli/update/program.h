// Running a helper program directly (no shell) with a time limit, its
// output collected or passed on.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "base/io/io.h"

namespace tarvix::update {

struct ProgramRun {
  std::vector<std::string> argv;             // argv[0] is the program's path
  std::map<std::string, std::string> extraEnv;  // added to the process's environment
  std::chrono::seconds timeout{30};
  // Where the program's output goes; collected into the result when null.
  io::Writer* out = nullptr;
  io::Writer* err = nullptr;
};

struct ProgramResult {
  int exitCode = -1;   // -1 when it did not exit normally
  std::string output;  // standard output when ProgramRun::out is null
  Error err;           // could not start, killed at the time limit, or died by a signal
};

ProgramResult RunProgram(const ProgramRun& run);

}  // namespace tarvix::update
