#include "base/secrets/anchor.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/secrets/escapes.h"

namespace tarvix::secrets::internal {
namespace {

// An escape, with the line breaks and indentation the stream passes over
// inside it, is no longer than this many bytes that are not layout.
constexpr size_t kEscapeReach = 16;
static_assert(std::all_of(std::begin(kEscapeShapes), std::end(kEscapeShapes),
                          [](std::string_view shape) { return shape.size() < kEscapeReach; }));

// The kinds of bytes the search for an anchor tells apart.
enum Kind : uint8_t { kOther, kLayout, kEscape, kAlnum };

const std::array<uint8_t, 256>& kinds() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
      const auto b = static_cast<unsigned char>(c);
      if (isLayout(b)) {
        t[b] = kLayout;
      } else if (beginsEscape(b)) {
        t[b] = kEscape;
      } else if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
        t[b] = kAlnum;
      }
    }
    return t;
  }();
  return table;
}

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
  // Calls f(begin, end, before) for each run of free bytes, before being the
  // free bytes ahead of it; returns the number of free bytes.
  const std::array<uint8_t, 256>& table = kinds();
  const auto runs = [&](auto f) {
    size_t sinceEscape = kEscapeReach;  // bytes that are not layout since one that may begin an escape
    size_t count = 0;
    size_t begin = 0;
    size_t length = 0;
    for (size_t i = 0; i < value.size(); ++i) {
      const uint8_t kind = table[byteAt(value, i)];
      if (kind == kAlnum && sinceEscape >= kEscapeReach) {
        if (length++ == 0) begin = i;
        ++count;
        continue;
      }
      if (length > 0) f(begin, i, count - length);
      length = 0;
      if (kind == kEscape) {
        sinceEscape = 0;
      } else if (kind != kLayout && sinceEscape < kEscapeReach) {
        ++sinceEscape;
      }
    }
    if (length > 0) f(begin, value.size(), count - length);
    return count;
  };
  const size_t total = runs([](size_t, size_t, size_t) {});
  if (total < kAnchorBytes + 2 * kEscapeReach) return std::nullopt;
  // The longest run of free bytes is most likely what sets the value apart
  // (a key, a token) rather than words many values share; its last bytes,
  // as the first ones of a key are often its type's.
  std::optional<size_t> best;
  size_t bestRun = 0;
  runs([&](size_t begin, size_t end, size_t before) {
    if (end - begin < kAnchorBytes || end - begin <= bestRun) return;
    // At at, before + (at - begin) free bytes stand ahead of the anchor and
    // total - before - (at - begin) - kAnchorBytes after it.
    if (total < before + kAnchorBytes + kEscapeReach) return;
    const size_t last = std::min(end - kAnchorBytes, begin + (total - before - kAnchorBytes - kEscapeReach));
    const size_t first = before >= kEscapeReach ? begin : begin + (kEscapeReach - before);
    if (last < first) return;
    best = last;
    bestRun = end - begin;
  });
  return best;
}

}  // namespace tarvix::secrets::internal
