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
  while (!s.empty()) {
    const auto b = static_cast<unsigned char>(s[0]);
    if (b < 0x80) {
      width += (b >= 0x20 && b != 0x7F) ? 1 : 0;
      s.remove_prefix(1);
      continue;
    }
    DecodedRune d = DecodeRune(s);
    width += static_cast<size_t>(RuneWidth(d.rune));
    s.remove_prefix(d.size);
  }
  return width;
}

}  // namespace tarvix::text
