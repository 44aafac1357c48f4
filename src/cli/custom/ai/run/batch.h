// Batch scripts as run input: the #SBATCH header of a single-node scheduler
// script becomes job settings; the script itself runs unchanged in the
// container.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/custom/ai/run/settings.h"

namespace tarvix::airun {

// Returned by the checks below for a requirement that only the chosen
// hardware can confirm; applyBatchHeader turns them into warnings.
const Error& errCannotVerifyMinimum();
const Error& errCannotVerifyGPUCount();

// True for a ".sbatch" or ".slurm" extension, in any letter case.
bool isBatchScript(std::string_view path);

// Reads the header of the script at path into settings, writing warnings to
// warn. All directive failures come back joined, one line each; the caller
// reports them as invalid arguments. An open failure is returned as is.
Error applyBatchHeader(const std::string& path, RunSettings& settings, io::Writer& warn, bool timeoutGiven);

// The words of a directive, after "#SBATCH".
Result<std::vector<std::string>> batchWords(std::string_view text);

// One GPU request "[MODEL:]COUNT" against the hardware selection.
Error applyBatchGPU(RunSettings& settings, std::string_view request);

// One CPU ("-c", "--cpus-per-task") or memory ("--mem") minimum.
Error checkBatchMinimum(const RunSettings& settings, std::string_view name, std::string_view value);

// A scheduler time limit: MM, MM:SS, HH:MM:SS, D-HH, D-HH:MM, D-HH:MM:SS,
// between 5 minutes and 7 days.
Result<std::chrono::nanoseconds> batchDuration(std::string_view text);

}  // namespace tarvix::airun
