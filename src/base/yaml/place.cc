/*
 * Walks the text from its start on every call and keeps nothing between calls, so the cost grows
 * with the offset.
 */
#include "base/yaml/place.h"

#include <algorithm>

namespace tarvix::yamldoc {

Place PlaceAt(std::string_view text, size_t offset, Counting counting) {
  offset = std::min(offset, text.size());
  Place place{1, 1};
  size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  if (counting == Counting::kJSON) {
    for (; i < offset; ++i) {
      if (text[i] == '\n') {
        ++place.line;
        place.column = 1;
      } else {
        ++place.column;
      }
    }
    return place;
  }
  while (i < offset) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t width = 1;
    bool lineBreak = c == '\n' || c == '\r';
    if (c == '\r' && i + 1 < offset && text[i + 1] == '\n') {
      width = 2;
    } else if (c >= 0xC2) {
      const std::string_view rest = text.substr(i);
      lineBreak = rest.starts_with("\xC2\x85") || rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9");
    }
    // A character's continuation bytes take no column of their own.
    if (c >= 0xC0) width = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // This may step past an offset inside a character, giving the place after it: offset 1 of
    // "\xC3\xA9x" is column 2.
    i += width;
    if (lineBreak) {
      ++place.line;
      place.column = 1;
    } else {
      ++place.column;
    }
  }
  return place;
}

}  // namespace tarvix::yamldoc
