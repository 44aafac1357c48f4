#include "base/editdistance/editdistance.h"

#include <algorithm>
#include <map>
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

// Lower case for the letters of ASCII; other characters stay.
std::u32string folded(std::u32string s) {
  for (char32_t& c : s) {
    if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
  }
  return s;
}

// The edit distance between a and b; with swaps, two neighbouring
// characters written the other way round count as one edit (the optimal
// string alignment distance).
size_t distance(std::u32string a, std::u32string b, bool swaps) {
  if (a.size() < b.size()) std::swap(a, b);  // keep the rows short
  // cur[j]: distance between the first i runes of a and the first j of b;
  // prev and before: the same for i - 1 and i - 2.
  std::vector<size_t> before(b.size() + 1), prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t substitute = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, substitute});
      if (swaps && i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        cur[j] = std::min(cur[j], before[j - 2] + 1);
      }
    }
    std::swap(before, prev);
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

}  // namespace

size_t Levenshtein(std::string_view a, std::string_view b) { return distance(runes(a), runes(b), false); }

std::vector<std::string> Closest(const std::vector<std::string>& candidates, std::string_view word) {
  if (candidates.empty()) return {};
  std::map<size_t, std::vector<std::string>> byDistance;
  for (const auto& c : candidates) byDistance[Levenshtein(c, word)].push_back(c);
  auto& [best, names] = *byDistance.begin();
  if (word.size() / 2 < best) return {};
  std::vector<std::string> out = names;
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> Suggest(const std::vector<std::string>& candidates, std::string_view word,
                                 const SuggestOptions& options) {
  const std::u32string typed = folded(runes(word));
  if (typed.empty()) return {};
  std::vector<std::string> same, begun, nearest;
  const size_t limit = options.maxDistance > 0 ? options.maxDistance : typed.size() / 3;
  size_t best = limit + 1;
  for (const std::string& candidate : candidates) {
    const std::u32string name = folded(runes(candidate));
    if (name == typed) same.push_back(candidate);
    if (typed.size() >= options.minPrefix && name.size() > typed.size() && name.starts_with(typed)) {
      begun.push_back(candidate);
    }
    const size_t d = distance(name, typed, true);
    if (d > limit) continue;
    if (d < best) {
      best = d;
      nearest.clear();
    }
    if (d == best) nearest.push_back(candidate);
  }
  // A word that begins many names says too little to pick among them.
  constexpr size_t kMaxBegun = 4;
  std::vector<std::string>& out = !same.empty() ? same : !begun.empty() && begun.size() <= kMaxBegun ? begun : nearest;
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace tarvix::editdistance
