// What the wide ways of reading a text (the blocks of search_blocks.cc, the
// first scan of search_wide.cc) look 32 bytes at a time up with, where the
// processor can (AVX2), and the first scan itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/secrets/search/search.h"

namespace tarvix::secrets::internal {

// Whether the processor reads 32 bytes at once (AVX2).
bool hasWide();

// Where the search of text for the forms of m reads from, npos where no
// form is in it: where the processor reads 32 bytes at once, most texts are
// known to hold none, or none before a place, before the search reads
// them. From there the search reads as it reads a text that begins there.
// With inside, where the texts inside text (inside.h) may begin, npos where
// none does: before there it holds no escape, and no list of bytes that
// gives two bytes in a row a form begins with.
size_t formsFrom(const HeldForms::Matchers& m, std::string_view text, size_t* inside = nullptr);

#if defined(__x86_64__) && defined(__SSE2__)
// Tables of 16 by a byte's high or low half, twice, for the 32 bytes of a
// register.
using WideTable = std::array<signed char, 32>;
constexpr WideTable wideTable(std::array<signed char, 16> half) {
  WideTable t{};
  for (size_t k = 0; k < 32; ++k) t[k] = half[k % 16];
  return t;
}
// The classes of a byte are the bits the tables give both its halves: a
// base64 character has one of kBase64Classes (a bit for each high half but
// those of the letters, which share the low halves of their cases), a hex
// digit one of kHexClasses, a line break kBreakClass, a ":" or a "-"
// (the top bit, which a movemask reads; a "*" and a "=" have it too)
// kColonClass.
inline constexpr signed char kHexLetterClass = 32;
inline constexpr signed char kBreakClass = 64;
inline constexpr signed char kColonClass = static_cast<signed char>(0x80);
inline constexpr signed char kBase64Classes = 31;
inline constexpr signed char kHexClasses = 2 | kHexLetterClass;
alignas(32) inline constexpr WideTable kClassHighs =
    wideTable({kBreakClass, 0, 1 | kColonClass, 2 | kColonClass, 4 | kHexLetterClass, 8, 4 | kHexLetterClass, 16, 0, 0, 0, 0, 0, 0, 0, 0});
alignas(32) inline constexpr WideTable kClassLows = wideTable({
    2 | 8 | 16,                                  // 0
    2 | 4 | 8 | 16 | kHexLetterClass,            // 1
    2 | 4 | 8 | 16 | kHexLetterClass,            // 2
    2 | 4 | 8 | 16 | kHexLetterClass,            // 3
    2 | 4 | 8 | 16 | kHexLetterClass,            // 4
    2 | 4 | 8 | 16 | kHexLetterClass,            // 5
    2 | 4 | 8 | 16 | kHexLetterClass,            // 6
    2 | 4 | 8 | 16,                              // 7
    2 | 4 | 8 | 16,                              // 8
    2 | 4 | 8 | 16,                              // 9
    4 | 8 | 16 | kBreakClass | kColonClass,      // A: Z, z, a line feed, a colon
    1 | 4,                                       // B: +
    4,                                           // C
    1 | 4 | kBreakClass | kColonClass,           // D: -, a carriage return
    4,                                           // E
    1 | 4 | 8,                                   // F: /, _
});

// A table of 16 for both halves of a register.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i wideTableOf(const std::array<unsigned char, 16>& t) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.data())));
}

// The bytes none of whose classes are in `in`, one bit each.
[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t outside(__m256i classes, __m256i in) {
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(classes, in), _mm256_setzero_si256())));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i wideLoad(const WideTable& t) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(t.data()));
}

// A register whose every byte is c, to compare classes with.
constexpr WideTable wideAll(signed char c) {
  WideTable t{};
  t.fill(c);
  return t;
}
alignas(32) inline constexpr WideTable kBase64ClassBits = wideAll(kBase64Classes);
alignas(32) inline constexpr WideTable kHexClassBits = wideAll(kHexClasses);

// The marks of a byte, the bits the tables of its halves share: the bytes
// that begin an escape (those of kEscapeIntroducers: "%", "&", "'", a
// backslash), the line breaks, and the blanks and tabs.
inline constexpr signed char kEscapeMark = 1;
inline constexpr signed char kBackslashMark = 2;
inline constexpr signed char kBreakMark = 4;
inline constexpr signed char kBlankMark = 8;
inline constexpr signed char kTabMark = 16;
alignas(32) inline constexpr WideTable kMarkHighs =
    wideTable({kBreakMark | kTabMark, 0, kEscapeMark | kBlankMark, 0, 0, kBackslashMark, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
alignas(32) inline constexpr WideTable kMarkLows = wideTable({kBlankMark, 0, 0, 0, 0, kEscapeMark, kEscapeMark, kEscapeMark,
                                                              0, kTabMark, kBreakMark, 0, kBackslashMark, kBreakMark, 0, 0});
alignas(32) inline constexpr WideTable kEscapesAndBreaks = wideAll(kEscapeMark | kBackslashMark | kBreakMark);
alignas(32) inline constexpr WideTable kBlankMarks = wideAll(kBlankMark | kTabMark);

// What a base64 character's value is less than the byte, by its high half:
// exact for the letters, the digits and the slash; the rest are compared.
alignas(32) inline constexpr WideTable kBase64Offsets = wideTable({0, 0, 16, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0});


// The 32 bytes of the text (of size bytes) from at; where fewer are left,
// those and then bytes that end every run ('.').
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i load32(const unsigned char* bytes, size_t at, size_t size) {
  if (size - at >= 32) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
  alignas(32) std::array<unsigned char, 32> last;
  last.fill('.');
  std::memcpy(last.data(), bytes + at, size - at);
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(last.data()));
}
#endif

}  // namespace tarvix::secrets::internal
