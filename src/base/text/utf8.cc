/*
 * Decodes, encodes, counts, checks, repairs and cuts UTF-8. DecodeRune alone decides what is well
 * formed, and the functions that walk a text advance by the size it returns, so they agree on
 * where each character ends. That size is at least 1 for non-empty input, which is what makes
 * their loops end.
 */
#include "base/text/utf8.h"

#include <cstdint>
#include <cstring>

namespace tarvix::text {

DecodedRune DecodeRune(std::string_view s) {
  if (s.empty()) return {kRuneError, 0};
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1};

  size_t need;
  char32_t r;
  char32_t min;
  // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only values past kMaxRune,
  // so they fall through to the error.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2, r = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3, r = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4, r = b0 & 0x07, min = 0x10000;
  } else {
    return {kRuneError, 1};
  }
  if (s.size() < need) return {kRuneError, 1};
  for (size_t i = 1; i < need; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return {kRuneError, 1};
    // Each continuation byte adds six bits: E6 97 A5 goes from 0x6 to 0x197 to 0x65E5.
    r = (r << 6) | (b & 0x3F);
  }
  // The lead byte alone does not exclude overlong forms: E0 80 AF decodes to 0x2F, below the 0x800
  // that three bytes must reach.
  if (r < min || !ValidRune(r)) return {kRuneError, 1};
  return {r, need};
}

void AppendRune(std::string& out, char32_t r) {
  if (!ValidRune(r)) r = kRuneError;
  if (r < 0x80) {
    out.push_back(static_cast<char>(r));
  } else if (r < 0x800) {
    // The high bits go into the lead byte and the low six into the next: U+00E9 becomes C3 A9.
    out.push_back(static_cast<char>(0xC0 | (r >> 6)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (r >> 12)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (r >> 18)));
    out.push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  }
}

size_t RuneCount(std::string_view s) {
  size_t n = 0;
  while (!s.empty()) {
    if (static_cast<unsigned char>(s[0]) < 0x80) {
      s.remove_prefix(1);
    } else {
      s.remove_prefix(DecodeRune(s).size);
    }
    ++n;
  }
  return n;
}

bool ValidUTF8(std::string_view s) { return InvalidUTF8At(s) == std::string_view::npos; }

size_t InvalidUTF8At(std::string_view s) {
  size_t at = 0;
  while (at < s.size()) {
    // Texts are mostly ASCII: eight bytes at a time while no high bit is set.
    if (s.size() - at >= sizeof(std::uint64_t)) {
      std::uint64_t word;
      // memcpy reads the word at any alignment, and the mask tests the top bit of all eight bytes,
      // so byte order does not matter.
      std::memcpy(&word, s.data() + at, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        at += sizeof word;
        continue;
      }
    }
    if (static_cast<unsigned char>(s[at]) < 0x80) {
      ++at;
      continue;
    }
    DecodedRune d = DecodeRune(s.substr(at));
    // The size tells a fault from an encoded U+FFFD, which decodes to the same rune but takes
    // three bytes.
    if (d.rune == kRuneError && d.size == 1) return at;
    at += d.size;
  }
  return std::string_view::npos;
}

std::string ToValidUTF8(std::string_view s) {
  size_t at = InvalidUTF8At(s);
  if (at == std::string_view::npos) return std::string(s);
  std::string out(s.substr(0, at));
  // Each replaced byte grows to three, so text with many faults can still outgrow this reserve.
  out.reserve(s.size() + 8);
  while (at < s.size()) {
    const DecodedRune d = DecodeRune(s.substr(at));
    if (d.rune == kRuneError && d.size == 1) {
      AppendRune(out, kRuneError);
    } else {
      out.append(s, at, d.size);
    }
    at += d.size;
  }
  return out;
}

std::string TruncateUTF8Bytes(std::string_view s, size_t limit) {
  if (s.size() <= limit) return std::string(s);
  size_t end = 0;
  while (end < s.size()) {
    const size_t n = DecodeRune(s.substr(end)).size;
    // With a limit of 7, three-byte characters end at 3 and 6; the next would end at 9, so the cut
    // stays at 6.
    if (end + n > limit) break;
    end += n;
  }
  return std::string(s.substr(0, end));
}

}  // namespace tarvix::text
