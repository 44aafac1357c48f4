#include "base/io/line_relay.h"

#include "base/secrets/secret_registry.h"

namespace tarvix::io {
namespace {

constexpr std::string_view kLineEnds = "\r\n";

// Where the line that the line end at pos ends begins: just past the line
// end before it, a CR LF pair counting as one; 0 when it is the first.
size_t startOfLine(std::string_view s, size_t pos) {
  if (s[pos] == '\n' && pos > 0 && s[pos - 1] == '\r') --pos;
  if (pos == 0) return 0;
  const size_t before = s.find_last_of(kLineEnds, pos - 1);
  return before == std::string_view::npos ? 0 : before + 1;
}

}  // namespace

Error LineRelay::Write(std::string_view data) {
  if (data.empty()) return Error();
  lastWrite_ = now_();
  if (held_.empty()) heldSince_ = lastWrite_;
  held_.append(data);
  if (held_.size() > kMaxHeld) {
    // Whole lines, where what follows the last line end before the tail
    // fits; the long line's head otherwise.
    const size_t limit = held_.size() - kTail;
    const size_t end = held_.find_last_of(kLineEnds, limit - 1);
    const bool lines = end != std::string::npos && held_.size() - (end + 1) <= kMaxHeld;
    return passUpTo(lines ? end + 1 : limit);
  }
  if (now_() - heldSince_ < kMaxDelay) return Error();
  const size_t last = held_.find_last_of(kLineEnds);
  if (last == std::string::npos) return Error();
  return passUpTo(startOfLine(held_, last));
}

Error LineRelay::passUpTo(size_t cut) {
  // A value the cut would fall inside goes whole: after it when it starts
  // the text, else with the rest.
  for (const auto& [begin, end] : secrets::HeldSecrets().Find(held_)) {
    if (begin >= cut) break;
    if (cut < end) {
      cut = begin > 0 ? begin : end;
      break;
    }
  }
  if (cut == 0) return Error();
  std::string out = held_.substr(0, cut);
  held_.erase(0, cut);
  heldSince_ = now_();
  return to_.Write(out);
}

Error LineRelay::Pause() {
  const size_t last = held_.find_last_of(kLineEnds);
  if (last == std::string::npos) return Error();
  return passUpTo(last + 1);
}

Error LineRelay::Tick() {
  if (!HoldsLines() || now_() - lastWrite_ < kQuiet) return Error();
  return Pause();
}

Error LineRelay::Flush() {
  if (held_.empty()) return Error();
  std::string rest = std::move(held_);
  held_.clear();
  return to_.Write(rest);
}

}  // namespace tarvix::io
