// The characters a renderer puts inside a value and a reader does not see:
// a soft hyphen, the zero-width space, non-joiner and joiner, the word
// joiner, a byte order mark, HTML's <wbr>, and ANSI's colours (ESC "[" ...
// "m") around a part of it. A text that holds one is read once more
// without them, each as it stands, as a JSON, C or Python escape (behind
// the backslashes of any level), percent-encoded or as an HTML reference,
// and that reading is searched as any text is, its runs hidden where the
// bytes that give them stand.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/secrets/readings/inside.h"

namespace tarvix::secrets::internal {

// The bytes of the character a reader does not see that stands at text[at],
// 0 where none does.
size_t unseenAt(std::string_view text, size_t at);

// The same of the characters that stand as they are (UTF-8: U+00AD,
// U+200B to U+200D, U+2060, U+FEFF), inline for the first scans, which
// meet the first bytes of a no-break space, a dash or a quote far more.
inline size_t rawUnseenAt(std::string_view text, size_t at) {
  const auto byte = [&](size_t k) { return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0; };
  switch (byte(0)) {
    case 0xc2:
      return byte(1) == 0xad ? 2 : 0;
    case 0xe2:
      return (byte(1) == 0x80 && byte(2) >= 0x8b && byte(2) <= 0x8d) || (byte(1) == 0x81 && byte(2) == 0xa0) ? 3 : 0;
    case 0xef:
      return byte(1) == 0xbb && byte(2) == 0xbf ? 3 : 0;
    default:
      return 0;
  }
}

// Where the first such character stands in text from `from` on, npos
// where none does; one scan, 32 bytes a step where the processor can, at
// the few bytes one begins with.
size_t firstUnseen(std::string_view text, size_t from);

// text without them, from first (where the first stands) on.
InnerText withoutUnseen(std::string_view text, size_t first);

}  // namespace tarvix::secrets::internal
