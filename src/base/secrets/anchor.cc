#include "base/secrets/anchor.h"

#include <algorithm>
#include <vector>

#include "base/secrets/escapes.h"

namespace tarvix::secrets::internal {
namespace {

// An escape, with the line breaks and indentation the stream passes over
// inside it, is no longer than this many bytes that are not layout.
constexpr size_t kEscapeReach = 16;
static_assert(std::all_of(std::begin(kEscapeShapes), std::end(kEscapeShapes),
                          [](std::string_view shape) { return shape.size() < kEscapeReach; }));

bool isAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// A letter or digit that no escape of the value reaches (no byte that may
// begin one stands within kEscapeReach bytes before it, layout not
// counted) is itself in every form: the stream never leaves it out, a JSON
// writer, a form's "+" for a blank and Python's code points change other
// bytes only, and the forms where a value's escapes stand as they are
// differ only inside escapes. Such a byte is "free". An escape of the text
// around the value takes in fewer than kEscapeReach of the value's first or
// last bytes, each of which a free byte is: with that many free bytes
// before and after it, a run of free bytes stands in every form whole.
std::optional<size_t> anchorIn(std::string_view value) {
  if (value.size() < kAnchorBytes + 2 * kEscapeReach) return std::nullopt;
  std::vector<bool> free(value.size(), false);
  size_t sinceEscape = kEscapeReach;  // bytes that are not layout since one that may begin an escape
  for (size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = byteAt(value, i);
    if (isLayout(c)) continue;
    if (beginsEscape(c)) {
      sinceEscape = 0;
      continue;
    }
    if (sinceEscape < kEscapeReach) ++sinceEscape;
    free[i] = isAlnum(c) && sinceEscape >= kEscapeReach;
  }
  std::vector<size_t> freeBefore(value.size() + 1, 0);
  for (size_t i = 0; i < value.size(); ++i) freeBefore[i + 1] = freeBefore[i] + (free[i] ? 1 : 0);
  const size_t total = freeBefore[value.size()];
  // The longest run of free bytes is most likely what sets the value apart
  // (a key, a token) rather than words many values share; its last bytes,
  // as the first ones of a key are often its type's.
  std::optional<size_t> best;
  size_t bestRun = 0;
  for (size_t i = 0; i < value.size();) {
    if (!free[i]) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < value.size() && free[end]) ++end;
    // The last place in the run with enough free bytes around it.
    if (end - i >= kAnchorBytes) {
      for (size_t at = end - kAnchorBytes;; --at) {
        if (freeBefore[at] >= kEscapeReach && total - freeBefore[at + kAnchorBytes] >= kEscapeReach) {
          if (end - i > bestRun) {
            best = at;
            bestRun = end - i;
          }
          break;
        }
        if (at == i) break;
      }
    }
    i = end;
  }
  return best;
}

}  // namespace tarvix::secrets::internal
