/*
 * Turns a level into the name of the range it falls in, followed by its signed distance from that
 * name's own value.
 */
#include "base/log/level.h"

namespace tarvix::log {

std::string LevelString(Level level) {
  const int l = static_cast<int>(level);
  const char* base;
  int delta;
  if (l < static_cast<int>(Level::kInfo)) {
    base = "DEBUG", delta = l - static_cast<int>(Level::kDebug);
  } else if (l < static_cast<int>(Level::kWarn)) {
    base = "INFO", delta = l;
  } else if (l < static_cast<int>(Level::kError)) {
    base = "WARN", delta = l - static_cast<int>(Level::kWarn);
  } else {
    base = "ERROR", delta = l - static_cast<int>(Level::kError);
  }
  std::string out = base;
  // std::to_string writes a minus sign but no plus, so 12 becomes ERROR+4 and -5 becomes DEBUG-1.
  if (delta > 0) out.push_back('+');
  if (delta != 0) out.append(std::to_string(delta));
  return out;
}

}  // namespace tarvix::log
