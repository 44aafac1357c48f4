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
  // Its texts need no FilterHandler: they went through the filter already,
  // or the one who logs it filtered them as the filter would.
  bool filtered = false;
  // The message is the code's own wording (a literal), not a text from
  // elsewhere.
  bool fixedMessage = false;
};

}  // namespace tarvix::log
