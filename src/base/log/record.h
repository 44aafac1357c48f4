// One log event as handlers receive it.
#pragma once

#include <string>
#include <vector>

#include "base/log/level.h"
#include "base/log/value.h"
#include "base/text/rfc3339.h"

namespace tarvix::log {

struct Record {
  text::TimePoint time;  // the epoch (a default TimePoint) means "no time": not written
  Level level = Level::kInfo;
  std::string message;
  std::vector<Attr> attrs;
};

}  // namespace tarvix::log
