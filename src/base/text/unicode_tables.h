// Sorted, non-overlapping code point ranges generated from the Unicode
// character database (see unicode_tables_gen.cc). Internal to tarvix_text.
#pragma once

#include <cstddef>

namespace tarvix::text::tables {

struct RuneRange {
  char32_t lo, hi;
};

// Letters, marks, numbers, punctuation and symbols above ASCII.
extern const RuneRange kPrintable[];
extern const size_t kPrintableSize;
// East Asian Wide and Fullwidth characters.
extern const RuneRange kWide[];
extern const size_t kWideSize;
// Characters a terminal draws in no cell of their own (non-spacing and
// enclosing marks, format characters, conjoining Hangul vowels and finals).
extern const RuneRange kZeroWidth[];
extern const size_t kZeroWidthSize;
// Letters (general category L) above ASCII.
extern const RuneRange kLetter[];
extern const size_t kLetterSize;
// Decimal digits (general category Nd) above ASCII.
extern const RuneRange kDigit[];
extern const size_t kDigitSize;

bool InRanges(const RuneRange* ranges, size_t n, char32_t r);

}  // namespace tarvix::text::tables
