// Severity of log records. The gaps between the named levels leave room for
// levels in between ("DEBUG+2", "INFO-1").
#pragma once

#include <string>

namespace tarvix::log {

enum class Level : int {
  kDebug = -4,
  kInfo = 0,
  kWarn = 4,
  kError = 8,
};

// "DEBUG", "INFO", "WARN", "ERROR", or the nearest name at or below the
// level with the distance: "INFO+2", "DEBUG-1".
std::string LevelString(Level level);

}  // namespace tarvix::log
