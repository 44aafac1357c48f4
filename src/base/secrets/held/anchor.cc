#include "base/secrets/held/anchor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/html/references.h"
#include "base/secrets/readings/escapes.h"

namespace tarvix::secrets::internal {
namespace {

// An escape, with the line breaks and indentation the stream passes over
// inside it, is no longer than this many bytes that are not layout.
constexpr size_t kEscapeReach = 16;
// How many of a long value's last bytes are read first for its anchor (see
// anchorIn).
constexpr size_t kAnchorWindow = 128;
static_assert(std::all_of(std::begin(kEscapeShapes), std::end(kEscapeShapes),
                          [](std::string_view shape) { return shape.size() < kEscapeReach; }));
static_assert(html::kLongestReferenceName + 2 < kEscapeReach);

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

// How well letters and digits serve as an anchor: 3 where they begin with
// a digit and hold letters too, 2 with digits and letters both, 1 with an
// upper-case letter after a lower-case one (a word's capital stands
// first), else 0. Mixed, they look drawn at random (a key, a token) rather
// than written (a word that many values may share); and where every anchor
// begins with a digit, the search passes over the letters of a text
// without reading them further.
int drawn(std::string_view letters) {
  bool digit = false;
  bool letter = false;
  bool lower = false;
  bool upperAfterLower = false;
  for (const char c : letters) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      letter = true;
      if (c >= 'a') {
        lower = true;
      } else if (lower) {
        upperAfterLower = true;
      }
    }
  }
  if (digit && letter) return letters[0] <= '9' ? 3 : 2;
  return upperAfterLower ? 1 : 0;
}

// The anchor of value[start, end) by the rules of anchorIn, with the length
// of the run of free bytes it stands in. Where start > 0 the bytes before
// are not read: as if one that may begin an escape stood just before start,
// so that what is free here is free in the whole value.
struct Place {
  size_t at;
  size_t run;
};
std::optional<Place> anchorFrom(std::string_view value, size_t start) {
  if (value.size() - start < kAnchorBytes + 2 * kEscapeReach) return std::nullopt;
  // The runs of free bytes long enough to hold an anchor, with the number
  // of free bytes before each; most values have a few, and where one has
  // more, any of the first ones is as sound a place.
  struct Run {
    size_t begin;
    size_t end;
    size_t before;
  };
  std::array<Run, 32> found;
  size_t runs = 0;
  const std::array<uint8_t, 256>& table = kinds();
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(value.data());
  // bytes that are not layout since one that may begin an escape
  size_t sinceEscape = start == 0 ? kEscapeReach : 0;
  size_t total = 0;
  size_t begin = 0;
  const auto endRun = [&](size_t end) {
    if (end - begin >= kAnchorBytes && runs < found.size()) found[runs++] = {begin, end, total - (end - begin)};
  };
  bool inRun = false;
  for (size_t i = start; i < value.size(); ++i) {
    const uint8_t kind = table[bytes[i]];
    if (kind == kAlnum && sinceEscape >= kEscapeReach) {
      if (!inRun) begin = i;
      inRun = true;
      ++total;
      continue;
    }
    if (inRun) endRun(i);
    inRun = false;
    if (kind == kEscape) {
      sinceEscape = 0;
    } else if (kind != kLayout && sinceEscape < kEscapeReach) {
      ++sinceEscape;
    }
  }
  if (inRun) endRun(value.size());
  if (total < kAnchorBytes + 2 * kEscapeReach) return std::nullopt;
  // The run of free bytes with the place that serves best (see drawn), and
  // the longest of those; there the last such place, as the first bytes of
  // a key are often its type's.
  std::optional<Place> best;
  std::pair<int, size_t> bestScore{-1, 0};
  for (size_t r = 0; r < runs; ++r) {
    const auto [from, to, before] = found[r];
    if (std::pair(3, to - from) <= bestScore) continue;
    // At at, before + (at - from) free bytes stand ahead of the anchor and
    // total - before - (at - from) - kAnchorBytes after it.
    if (total < before + kAnchorBytes + kEscapeReach) continue;
    const size_t last = std::min(to - kAnchorBytes, from + (total - before - kAnchorBytes - kEscapeReach));
    const size_t first = before >= kEscapeReach ? from : from + (kEscapeReach - before);
    if (last < first) continue;
    std::pair<int, size_t> score{-1, 0};
    size_t place = last;
    for (size_t at = last;; --at) {
      const int looks = drawn(value.substr(at, kAnchorBytes));
      if (looks > score.first) {
        score = {looks, to - from};
        place = at;
        if (looks == 3) break;
      }
      if (at == first) break;
    }
    if (score > bestScore) {
      best = Place{place, to - from};
      bestScore = score;
    }
  }
  return best;
}

}  // namespace

size_t joinerAt(std::string_view value, size_t i) {
  const auto b = byteAt(value, i);
  if (isLayout(b) || b == '-') return 1;
  return b == 0xc2 && i + 1 < value.size() && byteAt(value, i + 1) == 0xa0 ? 2 : 0;
}

namespace {

// The spaced anchor of value[start, end) by the rules of spacedAnchorIn,
// and the bytes that join its words.
struct SpacedPlace {
  SpacedAnchor window;
  size_t blanks;
};
std::optional<SpacedPlace> spacedAnchorFrom(std::string_view value, size_t start) {
  if (value.size() - start < kAnchorBytes + 2 * kEscapeReach) return std::nullopt;
  const std::array<uint8_t, 256>& table = kinds();
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(value.data());
  // The free letters and digits in order, where each stands, and whether a
  // byte that joins no words stands between it and the one before.
  struct Free {
    size_t at;
    bool joined;
  };
  std::vector<Free> free;
  size_t sinceEscape = start == 0 ? kEscapeReach : 0;
  bool joined = false;
  for (size_t i = start; i < value.size(); ++i) {
    const uint8_t kind = table[bytes[i]];
    if (kind == kAlnum && sinceEscape >= kEscapeReach) {
      free.push_back({i, joined});
      joined = true;
      continue;
    }
    // White space and "-" join free bytes into a window; a no-break space
    // is two bytes.
    const size_t joiner = joinerAt(value, i);
    if (joiner == 0) joined = false;
    if (joiner == 2) {
      ++i;
      sinceEscape = std::min(sinceEscape + 2, kEscapeReach);
      continue;
    }
    if (kind == kEscape) {
      sinceEscape = 0;
    } else if (kind != kLayout && sinceEscape < kEscapeReach) {
      ++sinceEscape;
    }
  }
  // A window begins at a free byte with kEscapeReach free ones before it
  // and kAnchorBytes from it on joined, with kEscapeReach after those; of
  // those with the fewest bytes that join words (one at least), the last:
  // the more letters its first bytes hold, the fewer places of a text of
  // words they stand at.
  std::optional<SpacedPlace> best;
  for (size_t k = kEscapeReach; k + kAnchorBytes + kEscapeReach <= free.size(); ++k) {
    bool whole = true;
    for (size_t n = 1; n < kAnchorBytes && whole; ++n) whole = free[k + n].joined;
    if (!whole) continue;
    const SpacedAnchor window{free[k].at, free[k + kAnchorBytes - 1].at + 1};
    const size_t blanks = window.end - window.begin - kAnchorBytes;
    if (blanks > 0 && (!best || blanks <= best->blanks)) best = SpacedPlace{window, blanks};
  }
  return best;
}

}  // namespace

std::optional<SpacedAnchor> spacedAnchorIn(std::string_view value) {
  if (value.size() > kAnchorWindow) {
    if (const auto tail = spacedAnchorFrom(value, value.size() - kAnchorWindow)) return tail->window;
  }
  const auto whole = spacedAnchorFrom(value, 0);
  if (!whole) return std::nullopt;
  return whole->window;
}

// A letter or digit that no escape of the value reaches (no byte that may
// begin one stands within kEscapeReach bytes before it, layout not
// counted) is itself in every form: the stream never leaves it out, a JSON
// writer, a form's "+" for a blank and Python's code points change other
// bytes only, and the forms where a value's escapes stand as they are
// differ only inside escapes. Such a byte is "free". An escape of the text
// around the value takes in fewer than kEscapeReach of the value's first or
// last bytes, each of which a free byte is: with that many free bytes
// before and after it, a run of free bytes stands in every form whole.
//
// Where a value is longer than that, its anchor is looked for in its last
// kAnchorWindow bytes first: a key's last bytes are drawn at random (its
// first ones are often its type's, and a document's the words it begins
// with), and the cost of holding a value then does not grow with its
// length. A run that short is taken only where it looks drawn (a run of
// kEscapeReach free bytes or more); else the whole value is read.
std::optional<size_t> anchorIn(std::string_view value) {
  if (value.size() > kAnchorWindow) {
    const auto tail = anchorFrom(value, value.size() - kAnchorWindow);
    if (tail && tail->run >= kEscapeReach) return tail->at;
  }
  const auto whole = anchorFrom(value, 0);
  if (!whole) return std::nullopt;
  return whole->at;
}

}  // namespace tarvix::secrets::internal
