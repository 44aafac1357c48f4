#include "base/secrets/readings/unseen.h"

#include <array>
#include <cstdint>

#include "base/secrets/search/search_wide.h"

namespace tarvix::secrets::internal {

// Helpers of their own names: the gate's files are compiled as one.
namespace unseen {

// Whether text holds lit at `at`, its ASCII letters in either case.
bool holdsAt(std::string_view text, size_t at, std::string_view lit) {
  if (at > text.size() || text.size() - at < lit.size()) return false;
  for (size_t k = 0; k < lit.size(); ++k) {
    const auto a = static_cast<unsigned char>(text[at + k]);
    const auto b = static_cast<unsigned char>(lit[k]);
    if (a != b && !(a >= 'A' && a <= 'Z' && a + 32 == b)) return false;
  }
  return true;
}

// The length of the first of lits at text[at], 0 where none stands there.
template <size_t N>
size_t firstOf(std::string_view text, size_t at, const std::array<std::string_view, N>& lits) {
  for (const std::string_view lit : lits) {
    if (holdsAt(text, at, lit)) return lit.size();
  }
  return 0;
}

// The end of ANSI's colour parameters and "m" from at on ("31m", "1;32m",
// "0m", "m"), 0 where none.
size_t colourEnd(std::string_view text, size_t at) {
  size_t i = at;
  while (i < text.size() && i - at < 16 && ((text[i] >= '0' && text[i] <= '9') || text[i] == ';')) ++i;
  return i < text.size() && text[i] == 'm' ? i + 1 : 0;
}

// HTML's <wbr> (holdsAt compares ASCII letters in either case).
constexpr std::array<std::string_view, 3> kWbrMarks = {"<wbr>", "<wbr/>", "<wbr />"};
// What follows the backslashes of an escape of one.
constexpr std::array<std::string_view, 7> kEscapedMarks = {"u00ad", "u200b", "u200c", "u200d", "u2060", "ufeff", "xad"};
// What follows the backslashes of an escape of ESC.
constexpr std::array<std::string_view, 4> kEscapedEscs = {"u001b[", "x1b[", "033[", "e["};
constexpr std::array<std::string_view, 7> kPercentMarks = {"%c2%ad",       "%e2%80%8b", "%e2%80%8c", "%e2%80%8d",
                                                      "%e2%81%a0",    "%ef%bb%bf", "%3cwbr%3e"};
constexpr std::array<std::string_view, 14> kReferenceMarks = {
    "&shy;",    "&#173;",   "&#xad;",    "&#8203;", "&#x200b;", "&#8204;",  "&#x200c;",
    "&#8205;",  "&#x200d;", "&#8288;",   "&#x2060;", "&#65279;", "&#xfeff;", "&lt;wbr&gt;"};

// The backslashes before an escape that are its own: of n in a row, the
// lowest power of two that divides n (an odd run ends in one of its own
// after escaped backslashes; "\\" before "u00ad" is the escape of a text
// inside another).
size_t ownBackslashes(size_t n) { return n & (~n + 1); }

// The longest run of backslashes read: more are no escape a writer makes.
constexpr size_t kMostBackslashes = 16;

// Of a backslash at text[at]: where the backslashes that are the escape's
// own begin there, the bytes from there to the escape's end.
size_t escapedAt(std::string_view text, size_t at) {
  size_t i = at;
  while (i < text.size() && text[i] == '\\' && i - at < kMostBackslashes) ++i;
  // Mostly the letter after the backslashes tells (a JSON text's \" and \n).
  if (i >= text.size() || std::string_view("uUxXeE0").find(text[i]) == std::string_view::npos) return 0;
  size_t before = 0;
  while (before < kMostBackslashes && before < at && text[at - 1 - before] == '\\') ++before;
  if (before == kMostBackslashes) return 0;
  const size_t own = ownBackslashes(before + i - at);
  if (i - at != own) return 0;
  if (const size_t n = firstOf(text, i, kEscapedMarks)) return own + n;
  if (const size_t n = firstOf(text, i, kEscapedEscs)) {
    if (const size_t end = colourEnd(text, i + n)) return end - at;
  }
  // Go's JSON writes "<" and ">" as \u003c and \u003e.
  if (holdsAt(text, i, "u003cwbr")) {
    const size_t close = i + 8;
    if (close + own <= text.size() && text.substr(close, own) == text.substr(at, own) && holdsAt(text, close + own, "u003e")) {
      return close + own + 5 - at;
    }
  }
  return 0;
}

}  // namespace unseen

size_t unseenAt(std::string_view text, size_t at) {
  using namespace unseen;
  switch (text[at]) {
    case '\x1b':
      return at + 1 < text.size() && text[at + 1] == '[' && colourEnd(text, at + 2) != 0 ? colourEnd(text, at + 2) - at : 0;
    case '\\':
      return escapedAt(text, at);
    case '%':
      return at + 1 < text.size() && std::string_view("cCeE3").find(text[at + 1]) != std::string_view::npos
                 ? firstOf(text, at, kPercentMarks)
                 : 0;
    case '&':
      return at + 1 < text.size() && std::string_view("s#l").find(text[at + 1]) != std::string_view::npos
                 ? firstOf(text, at, kReferenceMarks)
                 : 0;
    case '<':
      return firstOf(text, at, kWbrMarks);
    default:
      break;
  }
  return rawUnseenAt(text, at);
}

namespace unseen {

// The bytes an unseen character may begin with as it stands (ESC, the
// first bytes of U+00AD, U+200B to U+2060 and U+FEFF, "<"), and as an
// escape (a backslash, "&", "%").
constexpr bool beginsRaw(unsigned char c) { return c == 0x1b || c == 0xc2 || c == 0xe2 || c == 0xef || c == '<'; }
constexpr bool beginsEscaped(unsigned char c) { return c == '\\' || c == '&' || c == '%'; }
constexpr bool beginsUnseen(unsigned char c) { return beginsRaw(c) || beginsEscaped(c); }

#if defined(__x86_64__) && defined(__SSE2__)
// A bit for each of those bytes, in the tables of its high and low halves:
// the two share it for that byte alone; those as it stands have the low
// five bits.
constexpr unsigned char kRawBits = 0x1f;
alignas(16) constexpr std::array<unsigned char, 16> kUnseenHighs = {0, 0x01, 0x40 | 0x80, 0x10, 0, 0x20, 0, 0,
                                                                    0, 0,    0,           0,    0x02, 0, 0x04 | 0x08, 0};
alignas(16) constexpr std::array<unsigned char, 16> kUnseenLows = {0, 0, 0x02 | 0x04, 0, 0, 0x80, 0x40, 0,
                                                                   0, 0, 0,           0x01, 0x10 | 0x20, 0, 0, 0x08};
static_assert([] {
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    const int bits = kUnseenHighs[c >> 4] & kUnseenLows[c & 15];
    if ((bits != 0) != beginsUnseen(b) || ((bits & kRawBits) != 0) != beginsRaw(b)) return false;
  }
  return true;
}());

[[gnu::target("avx2")]] size_t wideFirstUnseen(std::string_view text, size_t from) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  const __m256i highs = wideTableOf(kUnseenHighs);
  const __m256i lows = wideTableOf(kUnseenLows);
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  for (size_t p = from; p < size; p += 32) {
    const __m256i x = load32(bytes, p, size);
    const __m256i classes = _mm256_and_si256(_mm256_shuffle_epi8(lows, _mm256_and_si256(x, nibble)),
                                             _mm256_shuffle_epi8(highs, _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble)));
    for (uint32_t may = ~outside(classes, _mm256_set1_epi8(-1)); may != 0; may &= may - 1) {
      const size_t at = p + static_cast<size_t>(__builtin_ctz(may));
      if (at < size && unseenAt(text, at) != 0) return at;
    }
  }
  return std::string_view::npos;
}
#endif

}  // namespace unseen

size_t firstUnseen(std::string_view text, size_t from) {
  using namespace unseen;
#if defined(__x86_64__) && defined(__SSE2__)
  if (hasWide()) return wideFirstUnseen(text, from);
#endif
  for (size_t i = from; i < text.size(); ++i) {
    if (beginsUnseen(static_cast<unsigned char>(text[i])) && unseenAt(text, i) != 0) return i;
  }
  return std::string_view::npos;
}

InnerText withoutUnseen(std::string_view text, size_t first) {
  using namespace unseen;
  InnerText seen;
  seen.bytes.reserve(text.size());
  seen.places.reserve(text.size());
  for (size_t i = 0; i < first; ++i) seen.Add(static_cast<unsigned char>(text[i]), i, i + 1);
  for (size_t i = first; i < text.size();) {
    const size_t skip = beginsUnseen(static_cast<unsigned char>(text[i])) ? unseenAt(text, i) : 0;
    if (skip != 0) {
      i += skip;
      continue;
    }
    seen.Add(static_cast<unsigned char>(text[i]), i, i + 1);
    ++i;
  }
  return seen;
}

}  // namespace tarvix::secrets::internal
