#include "base/text/width.h"

#include "base/text/unicode_tables.h"
#include "base/text/utf8.h"

namespace tarvix::text {

int RuneWidth(char32_t r) {
  if (r < 0x20 || (r >= 0x7F && r < 0xA0)) return 0;
  if (r < 0x300) return 1;  // nothing below U+0300 is wide or combining, soft hyphen aside
  if (tables::InRanges(tables::kZeroWidth, tables::kZeroWidthSize, r)) return 0;
  if (tables::InRanges(tables::kWide, tables::kWideSize, r)) return 2;
  return 1;
}

size_t DisplayWidth(std::string_view s) {
  size_t width = 0;
  const char* p = s.data();
  const char* const end = p + s.size();
  while (p < end) {
    const auto b = static_cast<unsigned char>(*p);
    if (b < 0x80) {
      width += (b >= 0x20 && b != 0x7F) ? 1 : 0;
      ++p;
      continue;
    }
    // Two bytes up to U+02FF (help texts indent with no-break spaces): no
    // table to consult, C1 controls have no width and the rest one column.
    if (b >= 0xC2 && b <= 0xCB && end - p >= 2 && (static_cast<unsigned char>(p[1]) & 0xC0) == 0x80) {
      const char32_t r = (static_cast<char32_t>(b & 0x1F) << 6) | (static_cast<unsigned char>(p[1]) & 0x3F);
      width += r >= 0xA0 ? 1 : 0;
      p += 2;
      continue;
    }
    DecodedRune d = DecodeRune(std::string_view(p, static_cast<size_t>(end - p)));
    width += static_cast<size_t>(RuneWidth(d.rune));
    p += d.size;
  }
  return width;
}

}  // namespace tarvix::text
