/*
 * Classifies code points, answering ASCII by direct comparison and, except for white space, the
 * rest by binary search in sorted range tables.
 */
#include "base/text/unicode.h"

#include <algorithm>

#include "base/text/unicode_tables.h"

namespace tarvix::text {

namespace tables {
bool InRanges(const RuneRange* ranges, size_t n, char32_t r) {
  const RuneRange* end = ranges + n;
  // Finds the first range that starts after r, so only the one before it can hold r. With ranges
  // 5-9 and 20-30, r = 12 lands on the second, and 12 > 9 rules out the first.
  const RuneRange* it =
      std::upper_bound(ranges, end, r, [](char32_t v, const RuneRange& range) { return v < range.lo; });
  return it != ranges && r <= (it - 1)->hi;
}
}  // namespace tables

bool IsPrint(char32_t r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  return tables::InRanges(tables::kPrintable, tables::kPrintableSize, r);
}

bool IsSpace(char32_t r) {
  switch (r) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

bool IsLetter(char32_t r) {
  if (r < 0x80) return (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z');
  return tables::InRanges(tables::kLetter, tables::kLetterSize, r);
}

bool IsDigit(char32_t r) {
  if (r < 0x80) return r >= '0' && r <= '9';
  return tables::InRanges(tables::kDigit, tables::kDigitSize, r);
}

}  // namespace tarvix::text
