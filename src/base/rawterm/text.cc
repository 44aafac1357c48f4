/*
 * Decodes and encodes UTF-8 and, on top of that, counts, slices and crops text by character
 * instead of by byte. The walking functions step through DecodeRune, which takes at least one byte
 * of non-empty input, so their loops end even on invalid bytes. Measuring and cropping for display
 * also step over control sequences, which take no room on the screen.
 */
#include "base/rawterm/text.h"

namespace tarvix::rawterm {

namespace {

bool isCont(unsigned char b) { return (b & 0xC0) == 0x80; }

// The expected length of a sequence from its lead byte and the allowed range
// of its second byte (which excludes overlong forms, surrogates and values
// beyond U+10FFFF); 0 for a byte that cannot lead.
struct Lead {
  size_t len;
  unsigned char lo, hi;
};

Lead leadOf(unsigned char b) {
  if (b < 0x80) return {1, 0, 0};
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// Bytes of s that match the start of a valid sequence (at most its length).
size_t validPrefix(std::string_view s, const Lead& l) {
  size_t i = 1;
  for (; i < l.len && i < s.size(); ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (i == 1 ? (b < l.lo || b > l.hi) : !isCont(b)) break;
  }
  return i;
}

}  // namespace

Rune DecodeRune(std::string_view s) {
  if (s.empty()) return {0, 0};
  auto b0 = static_cast<unsigned char>(s[0]);
  Lead l = leadOf(b0);
  if (l.len == 1) return {b0, 1};
  // A broken or cut-off sequence gives up just its first byte, so decoding resumes at the very
  // next one and a valid character there is not lost.
  if (l.len == 0 || validPrefix(s, l) < l.len) return {kReplacementChar, 1};
  // The mask keeps the payload bits of the lead byte. For C3 A9 it is 0xFF >> 3 = 0x1F, leaving 3;
  // then (3 << 6) | 0x29 gives 0xE9.
  char32_t cp = b0 & (0xFF >> (l.len + 1));
  for (size_t i = 1; i < l.len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return {cp, l.len};
}

bool FullRune(std::string_view s) {
  if (s.empty()) return false;
  Lead l = leadOf(static_cast<unsigned char>(s[0]));
  if (l.len <= 1) return true;
  size_t valid = validPrefix(s, l);
  // True also when a wrong byte already rules the sequence out, as waiting would not help: E2 82
  // is not full, but E9 followed by a line feed is.
  return valid == l.len || valid < s.size();
}

void AppendRune(std::string& out, char32_t cp) {
  // Surrogates and values past the Unicode range have no valid UTF-8 form.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t RuneCount(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += DecodeRune(s.substr(i)).size) ++n;
  return n;
}

// Stops at s.size() when s has fewer than n characters, which keeps the substr in RuneSlice within
// range.
size_t RuneOffset(std::string_view s, size_t n) {
  size_t i = 0;
  for (; i < s.size() && n > 0; --n) i += DecodeRune(s.substr(i)).size;
  return i;
}

std::string_view RuneSlice(std::string_view s, size_t from, size_t count) {
  size_t start = RuneOffset(s, from);
  std::string_view rest = s.substr(start);
  return rest.substr(0, RuneOffset(rest, count));
}

namespace {

// The length of the control sequence at s[i] (ESC "["), or 0.
size_t controlSequenceLen(std::string_view s, size_t i) {
  if (s[i] != '\x1b' || i + 1 >= s.size() || s[i + 1] != '[') return 0;
  size_t j = i + 2;
  // Ends after the final byte, 0x40 to 0x7E; a sequence without one runs to the end of s.
  while (j < s.size()) {
    auto b = static_cast<unsigned char>(s[j++]);
    if (b >= 0x40 && b <= 0x7E) break;
  }
  return j - i;
}

}  // namespace

size_t VisibleLen(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    if (size_t c = controlSequenceLen(s, i)) {
      i += c;
      continue;
    }
    i += DecodeRune(s.substr(i)).size;
    ++n;
  }
  return n;
}

std::string CropVisible(std::string_view s, size_t n) {
  std::string out;
  bool styled = false;
  size_t shown = 0;
  for (size_t i = 0; i < s.size();) {
    if (size_t c = controlSequenceLen(s, i)) {
      // Once n characters are out, resets are still copied but other sequences are dropped, so no
      // new style begins after the crop.
      if (shown < n || s.substr(i, c) == "\x1b[0m" || s.substr(i, c) == "\x1b[m") {
        out.append(s.substr(i, c));
        styled = s.substr(i, c) != "\x1b[0m" && s.substr(i, c) != "\x1b[m";
      }
      i += c;
      continue;
    }
    size_t size = DecodeRune(s.substr(i)).size;
    // Checked at the next character, not right after the nth, so that a reset in between is kept
    // and a text that fits gets none added. Cropping ESC[1m abc (without the space) to 2 gives
    // ESC[1m, ab and ESC[0m.
    if (shown == n) {
      if (styled) out += "\x1b[0m";
      return out;
    }
    out.append(s.substr(i, size));
    i += size;
    ++shown;
  }
  return out;
}

}  // namespace tarvix::rawterm
