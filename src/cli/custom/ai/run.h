// `ai job run`: packages local code, runs it as a job on one new VM and
// follows it to its exit code.
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/command/command.h"
#include "cli/custom/ai/create.h"
#include "cli/custom/ai/run/package.h"

namespace tarvix::ai {

command::CommandPtr RunCmd();

// The path itself when it prints plainly, else its quoted form.
std::string displayContextPath(std::string_view path);

// The package summary of a run on w.
void printContext(io::Writer& w, const std::string& root, const airun::runPackage& pkg, bool showContext, bool isTask,
                  bool isBatch);

// Adds how to list the available hardware to a create error that says the
// selected hardware is not offered.
Error runHardwareError(const RunImpl& impl, const Error& err);

// The warning banner printed before every run.
std::string runBanner();

}  // namespace tarvix::ai
