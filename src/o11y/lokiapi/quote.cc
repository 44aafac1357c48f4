/*
 * Escapes text and single bytes for display, with no failure path: a byte that is not part of
 * valid UTF-8 is written as \xNN. Quote walks the text one code point at a time and hands each on
 * with its raw bytes, so that points without an escape are copied unchanged. QuoteByte shares the
 * same escaping, with the single quote as delimiter. Only the delimiter in use gets a backslash.
 */
#include "o11y/lokiapi/quote.h"

#include <fmt/format.h>

namespace tarvix::lokiapi {
namespace {

// Appends the escape of a code point that needs one, or the point itself.
void appendRune(std::string& out, char32_t r, std::string_view raw, char quote) {
  switch (r) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
    case '\\': out += "\\\\"; return;
    default: break;
  }
  if (r == static_cast<char32_t>(quote)) {
    out += '\\';
    out += quote;
    return;
  }
  if (r < 0x20 || r == 0x7f) {
    out += fmt::format("\\x{:02x}", static_cast<unsigned>(r));
  } else if (r >= 0x80 && r < 0xa1) {
    out += fmt::format("\\u{:04x}", static_cast<unsigned>(r));
  } else if (r == 0xad) {
    out += "\\u00ad";
  } else {
    out.append(raw);
  }
}

// Decodes one UTF-8 sequence at s; 0 length when it is not valid.
size_t decodeRune(std::string_view s, char32_t* r) {
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (c < 0x80) {
    *r = c;
    return 1;
  }
  // A lead byte of 0xf5 or more lands in the 3 branch here and is turned away by the last test of
  // the next line.
  size_t n = c >= 0xf0 && c < 0xf5 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
  if (n == 0 || n > s.size() || (c >= 0xf0 && n != 4)) return 0;
  char32_t v = c & (0x7f >> n);
  for (size_t i = 1; i < n; ++i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if ((b & 0xc0) != 0x80) return 0;
    v = (v << 6) | (b & 0x3f);
  }
  // Overlong forms, surrogates and values past 0x10ffff are invalid: e0 80 80 decodes to 0, which
  // is below 0x800.
  if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10ffff)) || (v >= 0xd800 && v < 0xe000)) return 0;
  *r = v;
  return n;
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    char32_t r = 0;
    size_t n = decodeRune(text.substr(i), &r);
    if (n == 0) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[i]));
      // Just one byte is skipped, so e2 82 41 comes out as \xe2\x82A.
      ++i;
      continue;
    }
    appendRune(out, r, text.substr(i, n), '"');
    i += n;
  }
  out += '"';
  return out;
}

std::string QuoteByte(unsigned char c) {
  std::string out = "'";
  // The byte as the code point of the same number, like a Latin-1 character.
  std::string raw;
  if (c < 0x80) {
    raw += static_cast<char>(c);
  } else {
    // 0xe9 becomes c3 a9, the UTF-8 form of é.
    raw += static_cast<char>(0xc0 | (c >> 6));
    raw += static_cast<char>(0x80 | (c & 0x3f));
  }
  appendRune(out, c, raw, '\'');
  out += '\'';
  return out;
}

}  // namespace tarvix::lokiapi
