#include "base/rawterm/chars.h"

#include "base/text/utf8.h"

namespace tarvix::rawterm {

namespace {

// The length of a sequence from its lead byte, and the allowed range of its
// second byte (which rules out overlong forms, surrogates and values beyond
// U+10FFFF); a length of 0 for a byte that cannot lead.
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

size_t runeSize(std::string_view s) { return text::DecodeRune(s).size; }

// The length of the control sequence at s[i] (ESC "["), or 0.
size_t controlSequenceLen(std::string_view s, size_t i) {
  if (s[i] != '\x1b' || i + 1 >= s.size() || s[i + 1] != '[') return 0;
  size_t j = i + 2;
  while (j < s.size()) {
    auto b = static_cast<unsigned char>(s[j++]);
    if (b >= 0x40 && b <= 0x7E) break;
  }
  return j - i;
}

bool isReset(std::string_view seq) { return seq == "\x1b[0m" || seq == "\x1b[m"; }

}  // namespace

bool FullRune(std::string_view s) {
  if (s.empty()) return false;
  Lead l = leadOf(static_cast<unsigned char>(s[0]));
  if (l.len <= 1) return true;
  for (size_t i = 1; i < l.len; ++i) {
    if (i >= s.size()) return false;  // valid so far, cut short
    auto b = static_cast<unsigned char>(s[i]);
    bool ok = i == 1 ? (b >= l.lo && b <= l.hi) : (b & 0xC0) == 0x80;
    if (!ok) return true;  // invalid: decodes as one byte
  }
  return true;
}

size_t RuneOffset(std::string_view s, size_t n) {
  size_t i = 0;
  for (; i < s.size() && n > 0; --n) i += runeSize(s.substr(i));
  return i;
}

std::string_view RuneSlice(std::string_view s, size_t from, size_t count) {
  std::string_view rest = s.substr(RuneOffset(s, from));
  return rest.substr(0, RuneOffset(rest, count));
}

size_t VisibleLen(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    if (size_t c = controlSequenceLen(s, i)) {
      i += c;
      continue;
    }
    i += runeSize(s.substr(i));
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
      std::string_view seq = s.substr(i, c);
      // Past the cut only resets are kept.
      if (shown < n || isReset(seq)) {
        out.append(seq);
        styled = !isReset(seq);
      }
      i += c;
      continue;
    }
    if (shown == n) {
      if (styled) out += "\x1b[0m";
      return out;
    }
    size_t size = runeSize(s.substr(i));
    out.append(s.substr(i, size));
    i += size;
    ++shown;
  }
  return out;
}

}  // namespace tarvix::rawterm
