// The per-run debug log: every ordinary command writes its records to a new
// file in "logs" beside the configuration file in use, keeping the ten
// newest; --debug copies them to standard error.
#pragma once

#include <memory>
#include <string>

#include "base/errors/errors.h"
#include "base/io/io.h"
#include "base/log/logger.h"

namespace tarvix::cli {

// The one way to get a logger. The log file is prepared on the first call
// (never when the no-log-file flag is set by then) and shared by all.
log::Logger CreateDefaultLogger();

// A logger over an open log file (fd, or -1 for none) and the error of
// preparing it; with debug, records also go to stderrWriter.
log::Logger NewDefaultLogger(int fd, const Error& prepareErr, std::shared_ptr<io::Writer> stderrWriter,
                             bool debug);

struct LogFile {
  int fd = -1;
  std::string path;
};
// Creates a new log file in the "logs" directory beside configPath, then
// rotates. The file is returned even when rotation failed, with its error.
std::pair<LogFile, Error> CreateLogFile(const std::string& configPath);
// Removes all but the ten newest "cli-*.log" files of dir.
Error RotateLogFiles(const std::string& dir);

// "cli-20261216T194635.123456789Z-" for a time: the fixed-width UTC time
// makes names sort by age.
std::string LogFilePrefix(std::chrono::system_clock::time_point t);

}  // namespace tarvix::cli
