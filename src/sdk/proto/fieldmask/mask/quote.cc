/*
 * Writes a byte string as one double-quoted line in which control characters, invisible characters
 * and broken UTF-8 appear as escapes. Quote walks the input with decodeRune, and isPrintable
 * decides whether a decoded character is copied or escaped.
 */
#include "sdk/proto/fieldmask/mask/quote.h"

#include <fmt/format.h>

namespace tarvix::mask::internal {
namespace {

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when invalid.
size_t decodeRune(std::string_view s, size_t i, char32_t& rune) {
  // Plain char may be signed; without the cast, bytes from 0x80 up would turn negative and the
  // range checks would go wrong.
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  size_t len;
  char32_t r;
  char32_t min;
  if (c < 0x80) {
    rune = c;
    return 1;
  } else if ((c & 0xe0) == 0xc0) {
    len = 2, r = c & 0x1f, min = 0x80;
  } else if ((c & 0xf0) == 0xe0) {
    len = 3, r = c & 0x0f, min = 0x800;
  } else if ((c & 0xf8) == 0xf0) {
    len = 4, r = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // The sequence is cut off by the end of the input.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xc0) != 0x80) return 0;
    r = (r << 6) | (b(i + k) & 0x3f);
  }
  // Rejects overlong forms, values past the Unicode range and surrogates. C0 80 decodes to 0,
  // below the minimum of 0x80 for two bytes, and ED A0 80 gives 0xd800.
  if (r < min || r > 0x10ffff || (r >= 0xd800 && r <= 0xdfff)) return 0;
  rune = r;
  return len;
}

// Invisible or layout-changing characters: controls, format characters,
// separators other than the plain space, private use and non-characters.
bool isPrintable(char32_t r) {
  if (r < 0x20 || r == 0x7f) return false;
  if (r < 0x7f) return true;
  if (r <= 0xa0 || r == 0xad) return false;
  if (r == 0x1680 || r == 0x180e || r == 0x3000 || r == 0xfeff) return false;
  if (r >= 0x2000 && r <= 0x200f) return false;
  if (r >= 0x2028 && r <= 0x202f) return false;
  if (r >= 0x205f && r <= 0x206f) return false;
  if (r >= 0xe000 && r <= 0xf8ff) return false;
  if (r >= 0xfff9 && r <= 0xfffb) return false;
  // Matches the last two code points of every plane, such as U+FFFE and U+1FFFF.
  if ((r & 0xfffe) == 0xfffe) return false;
  if (r >= 0xf0000) return false;
  return true;
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (size_t i = 0; i < s.size();) {
    char32_t r = 0;
    size_t len = decodeRune(s, i, r);
    if (len == 0) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(s[i]));
      // Skips a single byte, so what follows a broken start is read afresh: C3 28 becomes \xc3 and
      // then a normal "(".
      ++i;
      continue;
    }
    switch (r) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      default:
        if (isPrintable(r)) {
          out.append(s.substr(i, len));
        } else if (r < 0x80) {
          out += fmt::format("\\x{:02x}", static_cast<unsigned>(r));
        } else if (r < 0x10000) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned>(r));
        } else {
          out += fmt::format("\\U{:08x}", static_cast<unsigned>(r));
        }
    }
    i += len;
  }
  out += '"';
  return out;
}

}  // namespace tarvix::mask::internal
