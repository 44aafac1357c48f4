#include "base/editdistance/editdistance.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "base/text/utf8.h"

namespace tarvix::editdistance {
namespace {

std::u32string runes(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  while (!s.empty()) {
    text::DecodedRune d = text::DecodeRune(s);
    out.push_back(d.rune);
    s.remove_prefix(d.size);
  }
  return out;
}

size_t runeCount(std::string_view s) {
  size_t n = 0;
  while (!s.empty()) {
    s.remove_prefix(text::DecodeRune(s).size);
    ++n;
  }
  return n;
}

constexpr size_t kUnbounded = std::numeric_limits<size_t>::max();

// The distance between the word (read rune by rune, never held whole) and
// the name; once every entry of a row exceeds limit the distance does too,
// and limit + 1 is returned.
size_t distance(std::string_view word, const std::u32string& name, size_t limit) {
  std::vector<size_t> prev(name.size() + 1), cur(name.size() + 1);
  for (size_t j = 0; j <= name.size(); ++j) prev[j] = j;
  for (size_t i = 1; !word.empty(); ++i) {
    const text::DecodedRune d = text::DecodeRune(word);
    word.remove_prefix(d.size);
    cur[0] = i;
    size_t least = cur[0];
    for (size_t j = 1; j <= name.size(); ++j) {
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (d.rune == name[j - 1] ? 0 : 1)});
      least = std::min(least, cur[j]);
    }
    if (limit != kUnbounded && least > limit) return limit + 1;
    std::swap(prev, cur);
  }
  return prev[name.size()];
}

}  // namespace

size_t Levenshtein(std::string_view a, std::string_view b) { return distance(a, runes(b), kUnbounded); }

std::vector<std::string> Closest(const std::vector<std::string>& candidates, std::string_view word) {
  // A name farther than this is never offered, and never the nearest that
  // decides whether anything is.
  const size_t limit = word.size() / 2;
  const size_t length = runeCount(word);
  size_t best = limit;  // the farthest a name may still be
  std::vector<const std::string*> nearest;
  for (const std::string& candidate : candidates) {
    const std::u32string name = runes(candidate);
    // The lengths alone put the name at least this far.
    const size_t apart = length > name.size() ? length - name.size() : name.size() - length;
    if (apart > best) continue;
    const size_t d = distance(word, name, best);
    if (d > best) continue;
    if (d < best || nearest.empty()) {
      best = d;
      nearest.clear();
    }
    nearest.push_back(&candidate);
  }
  std::vector<std::string> out;
  out.reserve(nearest.size());
  for (const std::string* name : nearest) out.push_back(*name);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace tarvix::editdistance
