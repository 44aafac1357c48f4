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

}  // namespace

size_t Levenshtein(std::string_view a, std::string_view b) {
  std::u32string ra = runes(a), rb = runes(b);
  if (ra.size() < rb.size()) std::swap(ra, rb);  // keep the row short
  // row[j]: distance between the first i runes of ra and the first j of rb.
  std::vector<size_t> row(rb.size() + 1);
  for (size_t j = 0; j <= rb.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= ra.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= rb.size(); ++j) {
      const size_t above = row[j];
      const size_t substitute = diagonal + (ra[i - 1] == rb[j - 1] ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, substitute});
      diagonal = above;
    }
  }
  return row[rb.size()];
}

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

}  // namespace tarvix::editdistance
