/*
 * Normalizes UTF-8 text in three passes over its code points: decompose each one, sort each run of
 * combining marks by class, then compose again. The order matters, since composing relies on
 * sorted marks and sorting relies on full decomposition. Hangul is computed by arithmetic, and
 * everything else comes from binary searches in the generated tables.
 */
#include "base/text/normal_forms.h"

#include <algorithm>
#include <vector>

#include "base/text/normal_forms_tables.h"
#include "base/text/utf8.h"

namespace tarvix::text {

namespace {

// Hangul syllables compose and decompose by rule.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
// kNCount is 588 syllables per leading consonant, and kSCount is 11172 in all.
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28, kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

// upper_bound finds the first range that starts after c, so the one before it is the sole
// candidate. This needs ranges sorted by lo that don't overlap; a c in a gap between ranges gets
// 0.
uint8_t combiningClass(char32_t c) {
  if (c < 0x300) return 0;
  const auto* end = tables::kCombiningClasses + tables::kCombiningClassesSize;
  const auto* it = std::upper_bound(tables::kCombiningClasses, end, c,
                                    [](char32_t v, const tables::CombiningClass& r) { return v < r.lo; });
  if (it == tables::kCombiningClasses) return 0;
  --it;
  return c <= it->hi ? it->cls : 0;
}

// For U+AC01 s is 1, which gives U+1100, U+1161 and U+11A8; U+AC00 has remainder 0 and gets no
// third part. Table rows hold full decompositions, so one lookup is enough and nothing recurses.
void decompose(char32_t c, bool compatibility, std::vector<char32_t>& out) {
  if (c >= kSBase && c < kSBase + kSCount) {
    const char32_t s = c - kSBase;
    out.push_back(kLBase + s / kNCount);
    out.push_back(kVBase + (s % kNCount) / kTCount);
    if (s % kTCount != 0) out.push_back(kTBase + s % kTCount);
    return;
  }
  const tables::Decomposition* rows = compatibility ? tables::kCompatibility : tables::kCanonical;
  const size_t size = compatibility ? tables::kCompatibilitySize : tables::kCanonicalSize;
  const auto* it = std::lower_bound(rows, rows + size, c, [](const tables::Decomposition& r, char32_t v) { return r.code < v; });
  if (it == rows + size || it->code != c) {
    out.push_back(c);
    return;
  }
  out.insert(out.end(), tables::kDecompositionPool + it->first, tables::kDecompositionPool + it->first + it->count);
}

// The composite of first and second, 0 where they compose to none.
char32_t composed(char32_t first, char32_t second) {
  if (first >= kLBase && first < kLBase + kLCount && second >= kVBase && second < kVBase + kVCount) {
    return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
  }
  // The remainder test admits syllables that have no trailing consonant yet. kTBase itself is left
  // out because offset 0 means no trailing consonant.
  if (first >= kSBase && first < kSBase + kSCount && (first - kSBase) % kTCount == 0 && second > kTBase &&
      second < kTBase + kTCount) {
    return first + (second - kTBase);
  }
  const auto* end = tables::kCompositions + tables::kCompositionsSize;
  const auto* it = std::lower_bound(tables::kCompositions, end, std::pair{first, second},
                                    [](const tables::Composition& r, const std::pair<char32_t, char32_t>& v) {
                                      return r.first != v.first ? r.first < v.first : r.second < v.second;
                                    });
  return it != end && it->first == first && it->second == second ? it->composite : 0;
}

}  // namespace

std::string Normalized(std::string_view text, bool compatibility) {
  if (!ValidUTF8(text)) return std::string(text);
  std::vector<char32_t> d;
  d.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const DecodedRune r = DecodeRune(text.substr(i));
    decompose(r.rune, compatibility, d);
    i += r.size;
  }
  // The canonical order: each run of marks sorted by class, stably.
  for (size_t i = 0; i < d.size();) {
    if (combiningClass(d[i]) == 0) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < d.size() && combiningClass(d[end]) != 0) ++end;
    // Stability is required: marks of equal class must keep their written order, which carries
    // meaning.
    std::stable_sort(d.begin() + static_cast<std::ptrdiff_t>(i), d.begin() + static_cast<std::ptrdiff_t>(end),
                     [](char32_t a, char32_t b) { return combiningClass(a) < combiningClass(b); });
    i = end;
  }
  // Each mark composes with the last starter where no mark of its class or
  // a starter stands between them.
  std::vector<char32_t> out;
  out.reserve(d.size());
  size_t starter = 0;
  bool haveStarter = false;
  int lastClass = -1;
  for (const char32_t c : d) {
    const int cls = combiningClass(c);
    // lastClass 0 means that nothing stands between the starter and c, so two starters can meet
    // here, as Hangul parts do. Otherwise c needs a higher class than the mark kept before it.
    // haveStarter keeps leading marks from composing with out[0].
    if (haveStarter && (lastClass < cls || lastClass == 0)) {
      if (const char32_t composite = composed(out[starter], c)) {
        out[starter] = composite;
        // An absorbed mark leaves lastClass alone, so it blocks nothing: "e", U+0323, U+0302
        // becomes U+1EB9 and then U+1EC7.
        continue;
      }
    }
    if (cls == 0) {
      starter = out.size();
      haveStarter = true;
    }
    lastClass = cls;
    out.push_back(c);
  }
  std::string utf8;
  utf8.reserve(text.size());
  for (const char32_t c : out) AppendRune(utf8, c);
  return utf8;
}

}  // namespace tarvix::text
