#include "base/io/line_relay.h"

#include <cstring>

#include "base/secrets/secret_registry.h"

namespace tarvix::io {
namespace {

constexpr size_t npos = std::string::npos;

// Where a line end is in s at or after from; npos if none. Each kind is
// looked for with memchr, which reads many bytes at a time.
class LineEnds {
 public:
  LineEnds(std::string_view s, size_t from) : s_(s), lf_(find('\n', from)), cr_(find('\r', from)) {}
  size_t Next() {
    if (lf_ == npos && cr_ == npos) return npos;
    size_t& first = lf_ < cr_ ? lf_ : cr_;
    const size_t at = first;
    first = find(s_[at], at + 1);
    return at;
  }

 private:
  size_t find(char c, size_t from) const {
    if (from >= s_.size()) return npos;
    const void* p = std::memchr(s_.data() + from, c, s_.size() - from);
    return p == nullptr ? npos : static_cast<size_t>(static_cast<const char*>(p) - s_.data());
  }
  std::string_view s_;
  size_t lf_;
  size_t cr_;
};

}  // namespace

Error LineRelay::Write(std::string_view data) {
  if (data.empty()) return Error();
  lastWrite_ = now_();
  if (held_.empty()) heldSince_ = lastWrite_;
  held_.append(data);
  noteLineEnds(held_.size() - data.size());
  if (held_.size() > kMaxHeld) {
    // Whole lines, where what follows the last line end before the tail
    // fits; the long line's head otherwise.
    const size_t limit = held_.size() - kTail;
    const size_t end = lastLineEndBefore(limit);
    const bool lines = end != npos && held_.size() - (end + 1) <= kMaxHeld;
    return passUpTo(lines ? end + 1 : limit);
  }
  if (now_() - heldSince_ < kMaxDelay) return Error();
  // All but the last line: up to the line end before it.
  if (lastEnd_ == npos) return Error();
  return passUpTo(prevEnd_ == npos ? 0 : prevEnd_ + 1);
}

void LineRelay::noteLineEnds(size_t from) {
  LineEnds ends(held_, from);
  for (size_t at = ends.Next(); at != npos; at = ends.Next()) {
    if (held_[at] == '\n' && at > 0 && lastEnd_ == at - 1 && held_[at - 1] == '\r') {
      lastEnd_ = at;
    } else {
      prevEnd_ = lastEnd_;
      lastEnd_ = at;
    }
  }
}

size_t LineRelay::lastLineEndBefore(size_t limit) const {
  if (lastEnd_ == npos) return npos;
  if (lastEnd_ < limit) return lastEnd_;
  // Only where the last line ends inside the tail kept back; what is read
  // here is passed on by this cut or the next one.
  for (size_t at = limit; at > 0; --at) {
    const char c = held_[at - 1];
    if (c == '\n' || c == '\r') return at - 1;
  }
  return npos;
}

Error LineRelay::passUpTo(size_t cut) {
  if (cut == 0) return Error();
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
  for (size_t* end : {&prevEnd_, &lastEnd_}) {
    *end = *end == npos || *end < cut ? npos : *end - cut;
  }
  heldSince_ = now_();
  return to_.Write(out);
}

Error LineRelay::Pause() {
  if (lastEnd_ == npos) return Error();
  return passUpTo(lastEnd_ + 1);
}

Error LineRelay::Tick() {
  if (!HoldsLines() || now_() - lastWrite_ < kQuiet) return Error();
  return Pause();
}

Error LineRelay::Flush() {
  if (held_.empty()) return Error();
  std::string rest = std::move(held_);
  held_.clear();
  lastEnd_ = prevEnd_ = npos;
  return to_.Write(rest);
}

}  // namespace tarvix::io
