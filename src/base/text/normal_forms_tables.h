// The data of Unicode's normalization forms, generated from the Unicode
// character database (see normal_forms_gen.cc). Internal to tarvix_text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvix::text::tables {

// A code point's full decomposition: count code points of
// kDecompositionPool from first.
struct Decomposition {
  char32_t code;
  uint32_t first;
  uint32_t count;
};
// Sorted by code point; Hangul syllables, decomposed by rule, are not here.
extern const Decomposition kCanonical[];
extern const size_t kCanonicalSize;
extern const Decomposition kCompatibility[];
extern const size_t kCompatibilitySize;
extern const char32_t kDecompositionPool[];

// Code points lo to hi have the canonical combining class cls (none has
// class 0 here).
struct CombiningClass {
  char32_t lo, hi;
  uint8_t cls;
};
extern const CombiningClass kCombiningClasses[];
extern const size_t kCombiningClassesSize;

// first and second compose to composite (the primary composites, sorted by
// both; Hangul's by rule).
struct Composition {
  char32_t first, second, composite;
};
extern const Composition kCompositions[];
extern const size_t kCompositionsSize;

}  // namespace tarvix::text::tables
