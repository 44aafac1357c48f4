#include "base/io/line_relay.h"

namespace tarvix::io {

Error LineRelay::Write(std::string_view data) {
  const size_t end = data.find_last_of("\r\n");
  if (end == std::string_view::npos) {
    held_.append(data);
    return held_.size() > kMaxHeld ? Flush() : Error();
  }
  std::string lines = std::move(held_);
  lines.append(data.substr(0, end + 1));
  held_.assign(data.substr(end + 1));
  return to_.Write(lines);
}

Error LineRelay::Flush() {
  if (held_.empty()) return Error();
  std::string rest = std::move(held_);
  held_.clear();
  return to_.Write(rest);
}

}  // namespace tarvix::io
