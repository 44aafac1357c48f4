// Finding the next byte of a small set in a text. Help and Markdown texts
// are long stretches of ordinary bytes between the few that matter, so the
// search looks at sixteen bytes at a time where the processor allows it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvix::text {

// The listed bytes, the control bytes below 0x20 when Controls is set, and
// 0x7F and every byte above it when NonAscii is set. The set is fixed when
// compiled, so that a search compares with constants only.
template <bool Controls, bool NonAscii, char... Listed>
struct ByteSet {
  static bool Has(char c) { return kTable[static_cast<unsigned char>(c)]; }

  // The first position at or after from whose byte is in the set; s.size()
  // when there is none (from itself when it lies past the end).
  static size_t Find(std::string_view s, size_t from) {
    if (from >= s.size()) return from;
#if defined(__SSE2__)
    if (s.size() >= 16) {
      for (; from + 16 <= s.size(); from += 16) {
        if (const unsigned bits = blockAt(s.data() + from)) return from + static_cast<size_t>(__builtin_ctz(bits));
      }
      if (from == s.size()) return from;
      // The last sixteen bytes, those before from masked off.
      const size_t last = s.size() - 16;
      const unsigned bits = blockAt(s.data() + last) >> (from - last);
      return bits != 0 ? from + static_cast<size_t>(__builtin_ctz(bits)) : s.size();
    }
#endif
    while (from < s.size() && !Has(s[from])) ++from;
    return from;
  }

 private:
  static constexpr std::array<bool, 256> kTable = [] {
    std::array<bool, 256> t{};
    for (size_t c = 0; c < 0x20; ++c) t[c] = Controls;
    for (size_t c = 0x7F; c < 0x100; ++c) t[c] = NonAscii;
    ((t[static_cast<unsigned char>(Listed)] = true), ...);
    return t;
  }();

#if defined(__SSE2__)
  // A bit per byte of the sixteen at p: set for the bytes in the set.
  static unsigned blockAt(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_setzero_si128();
    // Unsigned comparisons: v <= 0x1F, v >= 0x7F.
    if constexpr (Controls) hit = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
    if constexpr (NonAscii) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(0x7F)), v));
    ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(Listed)))), ...);
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
  }
#endif
};

}  // namespace tarvix::text
