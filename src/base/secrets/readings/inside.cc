#include "base/secrets/readings/inside.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/secrets/readings/escapes.h"
#include "base/secrets/readings/readings.h"
#include "base/secrets/readings/unseen.h"
#include "base/secrets/search/search_wide.h"

namespace tarvix::secrets::internal {

namespace {

// Whether an escape that stands for b begins a text inside: a backslash, a
// percent sign or an ampersand. A quote does not: a doubled quote inside
// another is read at the same level ("''''" of a value's "''"), and the
// quote an escape reads as makes a doubled one with the text's own quote
// beside it.
constexpr bool introducesInside(unsigned char b) { return b == '\\' || b == '%' || b == '&'; }

// Where the scan stops: at a backslash, a percent sign or an ampersand
// (each may begin an escape that stands for one of those), and where a
// list of bytes may begin, and where a character a reader does not see may
// stand as it stands (unseen.h: ESC, "<", the first bytes of U+00AD, U+200B
// to U+2060 and U+FEFF): at the "[" of a list of numbers, the "x" (or
// "X") of "0x" after a "0" and before the byte that parts it from the next
// (of a pointer, no such byte), a ":" or "-" of three between hex pairs
// ("63:6f:72:", "63-6F-72-", where fewer are a time of day, a port or a
// date). A list of bytes holds as many as a value at least: none begins
// among the last bytes of a text.
bool scalarStopAt(std::string_view text, size_t i) {
  switch (text[i]) {
    case '\\':
    case '%':
    case '&':
    case '[':
    case '\x1b':
    case '<':
    case '\xc2':
    case '\xe2':
    case '\xef':
      return true;
    case 'x':
    case 'X':
      return i > 0 && text[i - 1] == '0' && i + 3 < text.size() && (text[i + 3] == ',' || text[i + 3] == ' ');
    case ':':
    case '-':
      return i + 6 < text.size() && text[i + 3] == text[i] && text[i + 6] == text[i];
    default:
      return false;
  }
}

// Calls stop(i) for each stop of text from `from` on, in order, where i is
// no less than what the call before returned (where to go on from).
template <typename F>
void scalarForEachStop(std::string_view text, size_t from, F& stop) {
  for (size_t i = from; i < text.size();) i = scalarStopAt(text, i) ? stop(i) : i + 1;
}

#if defined(__x86_64__) && defined(__SSE2__)
// The same 32 bytes at a time. A byte's class is the bits the tables of
// its low and its high half share: kEscapeClass for a backslash, a percent
// sign, an ampersand or a "[", kPrefixClass for an "x" or "X", kColonClass
// for a ":". An "x" stops where the byte before it is a "0" and the third
// after it a comma or a blank, a ":" or "-" where the third and sixth after
// it are ones too.
constexpr unsigned char kEscapeClass = 0x03;
constexpr unsigned char kPrefixClass = 0x04;
constexpr unsigned char kColonClass = 0x08;
// ESC, "<", and 0xc2, 0xe2, 0xef (and 0xcf beside them), each stopped at
// as an escape is; the last four (kRawClass) only where the bytes after
// them make a character a reader does not see, as most are the first of a
// no-break space, a dash or a quote.
constexpr unsigned char kRawClass = 0x40;
constexpr unsigned char kUnseenClass = 0x10 | 0x20 | kRawClass;
alignas(16) constexpr std::array<unsigned char, 16> kStopHighs = {
    0, 0x10, 0x01, kColonClass | 0x20, 0, 0x02 | kPrefixClass, 0, kPrefixClass, 0, 0, 0, 0, 0x40, 0, 0x40, 0};
alignas(16) constexpr std::array<unsigned char, 16> kStopLows = {
    0, 0, 0x40, 0, 0, 0x01, 0x01, 0, kPrefixClass, 0, kColonClass, 0x02 | 0x10, 0x02 | 0x20, 0, 0, 0x40};
static_assert(std::all_of(kEscapeIntroducers.begin(), kEscapeIntroducers.end(), [](unsigned char c) {
  return introducesInside(c) == ((kStopHighs[c >> 4] & kStopLows[c & 15] & kEscapeClass) != 0);
}));
static_assert([] {
  for (int c = 0; c < 256; ++c) {
    const bool unseen = c == 0x1b || c == '<' || c == 0xc2 || c == 0xe2 || c == 0xef || c == 0xcf;
    if (((kStopHighs[c >> 4] & kStopLows[c & 15] & kUnseenClass) != 0) != unseen) return false;
  }
  return true;
}());

// The bytes a block looks at beyond its own, and the shortest text read
// 32 bytes at a time.
constexpr size_t kBefore = 1;
constexpr size_t kAfter = 6;
constexpr size_t kShortest = kBefore + 32 + kAfter;

struct WideStops {
  __m256i lows;
  __m256i highs;
  __m256i nibble;
  __m256i zero;
  __m256i zeroDigit;
  __m256i colon;
  __m256i dash;
  __m256i comma;
  __m256i blank;
  __m256i prefix;
  __m256i colons;
  __m256i escapes;
  __m256i raw;
};

[[gnu::target("avx2"), gnu::always_inline]] inline WideStops wideStops() {
  return {wideTableOf(kStopLows),          wideTableOf(kStopHighs),       _mm256_set1_epi8(0x0f),
          _mm256_setzero_si256(),          _mm256_set1_epi8('0'),         _mm256_set1_epi8(':'),
          _mm256_set1_epi8('-'),           _mm256_set1_epi8(','),           _mm256_set1_epi8(' '),         _mm256_set1_epi8(kPrefixClass),
          _mm256_set1_epi8(kColonClass),   _mm256_set1_epi8(kEscapeClass | (kUnseenClass & ~kRawClass)),
          _mm256_set1_epi8(static_cast<char>(kRawClass))};
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i bytesOf(__m256i v, unsigned char b) {
  return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(b)));
}

// Of the 32 bytes x from `at`, those that begin U+00AD (C2 AD), U+200B to
// U+200D (E2 80 8B-8D), U+2060 (E2 81 A0) or U+FEFF (EF BB BF); the bytes
// after an 0xe2 or 0xef are read only where one stands.
[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t wideRawUnseenAt(__m256i x, const unsigned char* at) {
  const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
  __m256i found = _mm256_and_si256(bytesOf(x, 0xc2), bytesOf(next, 0xad));
  const __m256i e2 = bytesOf(x, 0xe2);
  const __m256i ef = bytesOf(x, 0xef);
  if (!_mm256_testz_si256(_mm256_or_si256(e2, ef), _mm256_or_si256(e2, ef))) {
    const __m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2));
    const __m256i zeroWidth = _mm256_sub_epi8(third, _mm256_set1_epi8(static_cast<char>(0x8b)));
    const __m256i inZeroWidth = _mm256_cmpeq_epi8(_mm256_min_epu8(zeroWidth, _mm256_set1_epi8(2)), zeroWidth);
    const __m256i joiners = _mm256_or_si256(_mm256_and_si256(bytesOf(next, 0x80), inZeroWidth),
                                            _mm256_and_si256(bytesOf(next, 0x81), bytesOf(third, 0xa0)));
    found = _mm256_or_si256(found, _mm256_or_si256(_mm256_and_si256(e2, joiners),
                                                   _mm256_and_si256(ef, _mm256_and_si256(bytesOf(next, 0xbb), bytesOf(third, 0xbf)))));
  }
  return static_cast<uint32_t>(_mm256_movemask_epi8(found));
}

// The stops among the 32 bytes from `at`, one bit each, the first lowest;
// with last, the last 32 bytes of a text, where no list of bytes begins:
// only the escapes among them.
template <bool kLast = false>
[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t wideStopsAt(const WideStops& w, const unsigned char* at) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i classes = _mm256_and_si256(_mm256_shuffle_epi8(w.lows, _mm256_and_si256(x, w.nibble)),
                                           _mm256_shuffle_epi8(w.highs, _mm256_and_si256(_mm256_srli_epi16(x, 4), w.nibble)));
  __m256i allowed = w.escapes;
  if constexpr (!kLast) {
    const __m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 3));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
    const __m256i sixth = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 6));
    const __m256i parted = _mm256_or_si256(_mm256_cmpeq_epi8(third, w.comma), _mm256_cmpeq_epi8(third, w.blank));
    const __m256i prefix = _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(before, w.zeroDigit), parted), w.prefix);
    const __m256i colons = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi8(third, w.colon), _mm256_cmpeq_epi8(sixth, w.colon)), w.colons);
    allowed = _mm256_or_si256(allowed, _mm256_or_si256(prefix, colons));
    const __m256i dashes = _mm256_and_si256(_mm256_cmpeq_epi8(x, w.dash),
                                            _mm256_and_si256(_mm256_cmpeq_epi8(third, w.dash), _mm256_cmpeq_epi8(sixth, w.dash)));
    uint32_t stops = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(classes, allowed), w.zero))) |
                     static_cast<uint32_t>(_mm256_movemask_epi8(dashes));
    if (!_mm256_testz_si256(classes, w.raw)) stops |= wideRawUnseenAt(x, at);
    return stops;
  }
  allowed = _mm256_or_si256(allowed, w.raw);
  return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(classes, allowed), w.zero)));
}

// Calls stop(i) for each stop of text, as scalarForEachStop does, for a
// text of kShortest bytes at least: the blocks of 32 bytes from kBefore on,
// the one that ends where the bytes it looks at after its own end with the
// text, and the last 32 bytes, of which only the last kAfter count there.
template <typename F>
[[gnu::target("avx2")]] void wideForEachStop(std::string_view text, size_t from, F& stop) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  const size_t lastFull = size - 32 - kAfter;
  const size_t last = size - 32;
  if (from == 0) from = scalarStopAt(text, 0) ? stop(0) : kBefore;
  if (from > lastFull) {
    scalarForEachStop(text, from, stop);
    return;
  }
  for (size_t at = from; at < size;) {
    const WideStops w = wideStops();
    uint32_t stops = 0;
    for (; at <= lastFull; at += 32) {
      if ((stops = wideStopsAt(w, bytes + at)) != 0) break;
    }
    if (stops == 0 && at < size - kAfter) {
      at = lastFull;
      stops = wideStopsAt(w, bytes + at);
    }
    if (stops == 0 && from < size) {
      at = last;
      stops = wideStopsAt<true>(w, bytes + at);
    }
    if (stops == 0) return;
    // Of a block that overlaps the one before, the bytes read already.
    if (from > at) stops = stops >> (from - at) << (from - at);
    for (; stops != 0; stops &= stops - 1) {
      const size_t i = at + static_cast<size_t>(__builtin_ctz(stops));
      if (i >= from) from = stop(i);
    }
    at = std::max(from, at + 32);
    from = at;
  }
}
#endif

template <typename F>
void forEachStop(std::string_view text, size_t from, F& stop) {
#if defined(__x86_64__) && defined(__SSE2__)
  if (hasWide() && text.size() >= kShortest) return wideForEachStop(text, from, stop);
#endif
  scalarForEachStop(text, from, stop);
}

bool isHex(std::string_view text, size_t i) { return i < text.size() && hexValue(byteAt(text, i)) >= 0; }
bool isDigit(std::string_view text, size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; }
bool isAlnumAt(std::string_view text, size_t i) { return i < text.size() && isAsciiAlnum(byteAt(text, i)); }

// Whether a pair of hex digits stands at text[i], as a list writes a byte:
// no letter or digit goes on after it.
bool hexPairAt(std::string_view text, size_t i) { return isHex(text, i) && isHex(text, i + 1) && !isAlnumAt(text, i + 2); }

// Past the blanks and line breaks from i on, and YAML's folds among them
// with the blank PyYAML escapes after one (a list in a double-quoted
// scalar folded at its blanks).
size_t pastLayout(std::string_view text, size_t i) {
  for (;;) {
    while (i < text.size() && isLayout(byteAt(text, i))) ++i;
    if (const size_t fold = i < text.size() ? yamlFoldAt(text, i) : 0) {
      i += fold;
      if (i < text.size() && yamlBlankAt(text, i) != 0) ++i;
      continue;
    }
    return i;
  }
}

// The byte of the hex pair at text[at].
unsigned char pairAt(std::string_view text, size_t at) {
  return static_cast<unsigned char>(hexValue(byteAt(text, at)) << 4 | hexValue(byteAt(text, at + 1)));
}

// The lists below are read twice: once to count their bytes, and where
// they are enough, again to keep them (add(byte, begin, end)).

// Hex pairs parted by ":" ("63:6f:72", as key dumps print bytes, which may
// go on on the next line after a ":") or by "-" ("63-6F-72", as .NET prints
// them), the ":" or "-" at text[colon]: where the list ends, and its bytes
// into list.
template <typename Add>
size_t colonListAt(std::string_view text, size_t colon, Add add) {
  const char parts = text[colon];
  const auto pairBefore = [&](size_t at) { return at >= 2 && hexPairAt(text, at - 2) && (at < 3 || !isAlnumAt(text, at - 3)); };
  if (!pairBefore(colon)) return colon + 1;
  // The scan stops where three ":" stand in a row: the list may begin a
  // pair or two before, or on the line before.
  size_t at = colon - 2;
  for (size_t before = at; before > 0;) {
    size_t k = before - 1;
    while (k > 0 && isLayout(byteAt(text, k))) --k;
    if (text[k] != parts || !pairBefore(k)) break;
    before = at = k - 2;
  }
  for (;;) {
    add(pairAt(text, at), at, at + 2);
    const size_t next = at + 2;
    if (next >= text.size() || text[next] != parts) return next;
    const size_t pair = pastLayout(text, next + 1);
    if (!hexPairAt(text, pair)) return next;
    at = pair;
  }
}

// Whether a number of a list of bytes begins at text[i]: a digit, or the
// "-" of one of Java's signed bytes.
bool numberAt(std::string_view text, size_t i) { return isDigit(text, i) || (i < text.size() && text[i] == '-' && isDigit(text, i + 1)); }

// Decimal numbers of bytes in brackets, parted by blanks ("[99 111 114]",
// Go's %v of a []byte) or commas ("[99, 111, 114]", Python's list of a
// bytes; "[99, -61, -88]", Java's of its signed bytes, -128 to -1 for 128
// to 255), the "[" at text[open]: where the list ends, and its bytes.
template <typename Add>
size_t decimalListAt(std::string_view text, size_t open, Add add) {
  size_t at = pastLayout(text, open + 1);
  for (;;) {
    const size_t begin = at;
    const bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
    const size_t digits = at;
    unsigned value = 0;
    while (isDigit(text, at) && at - digits < 3) value = value * 10 + static_cast<unsigned>(text[at++] - '0');
    if (at == digits || value > (negative ? 128U : 255U) || (negative && value == 0) || isAlnumAt(text, at)) return begin;
    add(static_cast<unsigned char>(negative ? 256 - value : value), begin, at);
    size_t next = pastLayout(text, at);
    if (next < text.size() && text[next] == ',') next = pastLayout(text, next + 1);
    if (next == at || !numberAt(text, next)) return at;
    at = next;
  }
}

// Bytes written "0x" (or "0X") and a hex pair, parted by blanks, line
// breaks or commas ("0x63, 0x6f", a C array's), the "x" of the first at
// text[x].
template <typename Add>
size_t hexPrefixedListAt(std::string_view text, size_t x, Add add) {
  const auto byteAt0x = [&](size_t at) {
    return at >= 1 && at < text.size() && (text[at] == 'x' || text[at] == 'X') && text[at - 1] == '0' &&
           (at < 2 || !isAlnumAt(text, at - 2)) && hexPairAt(text, at + 1);
  };
  if (!byteAt0x(x)) return x + 1;
  // The scan stops at the first of a block: the list may begin before.
  size_t first = x;
  for (;;) {
    size_t k = first - 1;
    while (k > 0 && (isLayout(byteAt(text, k - 1)) || text[k - 1] == ',')) --k;
    if (k == first - 1 || k < 4 || !byteAt0x(k - 3)) break;
    first = k - 3;
  }
  for (size_t at = first;;) {
    add(pairAt(text, at + 1), at - 1, at + 3);
    const size_t end = at + 3;
    size_t next = pastLayout(text, end);
    if (next < text.size() && text[next] == ',') next = pastLayout(text, next + 1);
    if (next == end || !byteAt0x(next + 1)) return end;
    at = next + 1;
  }
}

// The most bytes of the text after an escape read to tell whether its bytes
// begin an escape with what follows: the longest escape's letters, each
// itself written as an escape of the text.
constexpr size_t kInnerLook = 16;
constexpr size_t kOuterLook = 12 * kInnerLook;

// Whether the escape at text[i] stands for bytes that begin an escape, or
// YAML's fold, with what the text read one level holds after them.
// The bytes that may follow each byte that begins a text inside in an
// escape of it: the second letters of the rows of kEscapeRules, a letter or
// a digit of a reference's name, a line break (an echo wrapped the escape,
// or YAML's fold).
using SecondLetters = std::array<std::array<bool, 256>, 3>;
SecondLetters secondLetters() {
  SecondLetters t{};
  const auto row = [](unsigned char introducer) { return introducer == '\\' ? 0 : introducer == '%' ? 1 : 2; };
  for (const EscapeRule& rule : kEscapeRules) {
    const auto introducer = static_cast<unsigned char>(rule.shape[0]);
    if (!introducesInside(introducer)) continue;
    for (int c = 0; c < 256; ++c) t[row(introducer)][c] = t[row(introducer)][c] || fitsShape(rule.shape[1], static_cast<unsigned char>(c));
  }
  for (int c = 0; c < 256; ++c) {
    t[2][c] = t[2][c] || isAsciiAlnum(static_cast<unsigned char>(c));
    for (auto& letters : t) letters[c] = letters[c] || c == '\n' || c == '\r';
  }
  // A backslash before a reference of a quote or a backslash.
  t[0]['&'] = true;
  return t;
}
bool mayGoOnInside(unsigned char introducer, unsigned char next) {
  static const SecondLetters letters = secondLetters();
  return letters[introducer == '\\' ? 0 : introducer == '%' ? 1 : 2][next];
}

// Whether an escape that stands for b may part (or begin) a list of bytes
// whose parts the text escapes ("%5B99%2C%20111", a list percent-encoded).
bool partsList(unsigned char b) { return b == '[' || b == ':' || b == ',' || b == ' '; }

// Whether the text read one level around the escape at text[i] (which
// stands for such a byte) holds a list of as many bytes as a value.
bool listThrough(std::string_view text, size_t i, unsigned char parts) {
  // Mostly the bytes beside it tell: a "[" before a digit, a ":" between
  // hex pairs, the first "," or blank after "0xHH" or after "[" and a number.
  const auto digitAt = [&](size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
  const size_t after = decodeAt(text, i).end;
  if (parts == '[') {
    if (!digitAt(after) && !(after < text.size() && text[after] == '-' && digitAt(after + 1))) return false;
  } else if (parts == ':') {
    if (i < 2 || !isHex(text, i - 2) || !isHex(text, i - 1) || !isHex(text, after) || !isHex(text, after + 1)) return false;
  } else {
    size_t digits = 0;
    while (digits < 3 && digits < i && digitAt(i - 1 - digits)) ++digits;
    const bool prefixed = i >= 4 && text[i - 4] == '0' && (text[i - 3] == 'x' || text[i - 3] == 'X') &&
                          hexValue(byteAt(text, i - 2)) >= 0 && hexValue(byteAt(text, i - 1)) >= 0;
    const size_t sign = digits > 0 && i > digits && text[i - 1 - digits] == '-' ? 1 : 0;
    if (!prefixed && !(digits > 0 && i > digits + sign && text[i - 1 - digits - sign] == '[')) return false;
  }
  // The list's first bytes, each at most "0xHH" and ", " each an escape.
  constexpr size_t kAround = 48;
  const size_t from = i > kAround ? i - kAround : 0;
  InnerText inner = readOneLevel(text, from, std::min(text.size(), i + 3 * kAround));
  // A form's encoding writes the list's blanks as "+".
  std::replace(inner.bytes.begin(), inner.bytes.end(), '+', ' ');
  size_t count = 0;
  const auto add = [&](unsigned char, size_t, size_t) { ++count; };
  for (size_t k = 0; k < inner.bytes.size(); ++k) {
    const std::string_view read = inner.bytes;
    if (!scalarStopAt(read, k) || read[k] == '\\' || read[k] == '%' || read[k] == '&') continue;
    count = 0;
    if (read[k] == ':' || read[k] == '-') {
      colonListAt(read, k, add);
    } else if (read[k] == '[') {
      decimalListAt(read, k, add);
    } else {
      hexPrefixedListAt(read, k, add);
    }
    if (count >= kFewestListed) return true;
  }
  return false;
}

// Whether the bytes the escape d of text stands for, with those the text
// read one level holds after it, begin a reading the stream has no escape
// for (readings.h): "\\ " of a JSON text, "%3DC3" of a URL.
bool beginsOtherReadingAt(std::string_view text, const Decoded& d) {
  std::array<char, kInnerLook + 8> inner{};
  size_t count = 0;
  inner[count++] = static_cast<char>(d.bytes[0]);
  for (size_t at = d.end; count < kInnerLook && at < text.size();) {
    const Decoded next = decodeAt(text, at);
    for (size_t k = 0; k < next.count; ++k) inner[count++] = static_cast<char>(next.bytes[k]);
    at = next.end;
    // A backslash begins a shell's escape by the byte after it alone, a
    // quote its quote inside single quotes by the four after it.
    if ((inner[0] == '\\' && count >= 2) || (inner[0] == '\'' && count >= 5)) break;
  }
  return beginsOtherReading(std::string_view(inner.data(), count));
}

bool beginsInnerEscape(std::string_view text, size_t i) {
  // Mostly the byte after it tells: a backslash escape of a backslash, a
  // percent sign or an ampersand is one of a few letters, their percent
  // escapes are "%5C", "%25", "%26"; an echo may have wrapped either.
  // Past a line break an echo wrapped there (YAML's fold, where PyYAML
  // escapes the next line's blank: "\\", a line break, "\\ "), what stands
  // after the escape of a backslash tells too.
  size_t second = i + 1;
  if (second < text.size() && isLineBreak(byteAt(text, second))) {
    while (second < text.size() && isLineBreak(byteAt(text, second))) ++second;
    while (second < text.size() && isBlank(byteAt(text, second))) ++second;
  }
  if (second >= text.size()) return false;
  const unsigned char next = byteAt(text, second);
  if (text[i] == '\\') {
    if (std::string_view("\\&uUx01234567").find(static_cast<char>(next)) == std::string_view::npos) return false;
    // Past a fold, a backslash before a blank is PyYAML's escaped blank
    // that begins the line, no shell's.
    const unsigned char after = second + 1 < text.size() ? byteAt(text, second + 1) : 0;
    const bool shells = shellEscapes(after) && !(second != i + 1 && isBlank(after));
    if (next == '\\' && second + 1 < text.size() && !beginsEscape(after) && !mayGoOnInside('\\', after) && !shells) {
      return false;
    }
  }
  if (text[i] == '%' && next != '2' && next != '5' && next != '3') return false;
  const Decoded d = decodeAt(text, i);
  if (!d.escaped) return false;
  if (d.count == 1 && (d.bytes[0] == '\\' || d.bytes[0] == '=' || d.bytes[0] == '\'') && beginsOtherReadingAt(text, d)) return true;
  if (d.count == 1 && partsList(d.bytes[0])) return listThrough(text, i, d.bytes[0]);
  // A quote doubled inside another reading (CSV's, percent-encoded).
  if (d.count == 1 && d.bytes[0] == '"' && d.end < text.size()) {
    const Decoded next = decodeAt(text, d.end);
    return next.escaped && next.count == 1 && next.bytes[0] == '"';
  }
  const auto* introducer = std::find_if(d.bytes.begin(), d.bytes.begin() + d.count, introducesInside);
  if (introducer == d.bytes.begin() + d.count) return false;
  // The text read one level from the escape on, as far as an escape inside
  // it reaches: mostly the byte after the one it stands for tells it begins
  // none.
  const size_t first = static_cast<size_t>(introducer - d.bytes.begin());
  std::array<char, kInnerLook + 8> inner{};
  size_t count = 0;
  for (size_t k = first; k < d.count; ++k) inner[count++] = static_cast<char>(d.bytes[k]);
  for (size_t at = d.end; count < kInnerLook && at < text.size() && at < i + kOuterLook;) {
    const Decoded next = decodeAt(text, at);
    for (size_t k = 0; k < next.count; ++k) inner[count++] = static_cast<char>(next.bytes[k]);
    at = next.end;
    if (count >= 2 && !mayGoOnInside(*introducer, static_cast<unsigned char>(inner[1]))) return false;
  }
  const std::string_view read(inner.data(), count);
  for (size_t k = 0; k + first < d.count; ++k) {
    if (!introducesInside(byteAt(read, k))) continue;
    if (decodeAt(read, k).escaped || yamlFoldAt(read, k) != 0) return true;
  }
  return false;
}

// Whether text holds YAML's fold: a backslash that ends a line.
bool hasFold(std::string_view text) {
  for (size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at + 1)) {
    if (yamlFoldAt(text, at) != 0) return true;
  }
  return false;
}

// A stretch [begin, end) of the text to read one level.
struct Stretch {
  size_t begin;
  size_t end;
};

// Back from `at` to a blank that no escape goes on across (not one that
// indents a line, which an escape an echo wrapped may), or to at less the
// most an escape's letters and such blanks take: where the stretch begins,
// no escape of the text is cut.
size_t stretchBegin(std::string_view text, size_t at) {
  for (size_t k = at, most = std::min<size_t>(at, 256); most > 0; --most, --k) {
    if (isBlank(byteAt(text, k - 1)) && k >= 2 && !isLayout(byteAt(text, k - 2))) return k;
  }
  return at;
}

}  // namespace

namespace {

// text from `from` to where the place that goes on past `to` ends, each
// place as decode(text, place) reads it.
template <typename Decode>
InnerText readEachPlace(std::string_view text, size_t from, size_t to, Decode decode) {
  InnerText inner;
  inner.bytes.reserve(to - from);
  inner.places.reserve(to - from);
  for (size_t i = from; i < to;) {
    const Decoded d = decode(text, i);
    for (size_t k = 0; k < d.count; ++k) inner.Add(d.bytes[k], i, d.end);
    i = d.end;
  }
  return inner;
}

}  // namespace

// A level leaves a doubled quote as it stands: the search of the text
// inside reads it, as it reads one in the text around (the "'''" of a
// value's quotes in a JSON text inside another would else be read as one
// quote twice over).
InnerText readYamlLevel(std::string_view text, size_t from, size_t to) {
  return readEachPlace(text, from, to, [](std::string_view t, size_t i) {
    return t[i] == '\'' ? Decoded{{byteAt(t, i)}, 1, false, i + 1} : yamlDecodedAt(t, i);
  });
}

InnerText readOneLevel(std::string_view text, size_t from, size_t to) {
  return readEachPlace(text, from, to,
                       [](std::string_view t, size_t i) { return decodeAt(t, i, kAllEscapes & ~kDoubledQuotes); });
}

bool listBeginsForm(const HeldForms::Matchers& m, std::string_view text, size_t at, size_t& end) {
  size_t count = 0;
  bool begins = false;
  unsigned char last = 0;
  const auto add = [&](unsigned char byte, size_t, size_t) {
    // An escape the list's bytes write may stand for the bytes a form
    // begins with.
    begins = begins || (count > 0 && (m.BeginPair(last, byte) || beginsEscape(last)));
    last = byte;
    ++count;
  };
  const char c = text[at];
  // The first scan asks at a "*" and a "=" too (see kColonClass).
  if (c == '*' || c == '=') {
    end = at + 1;
    return false;
  }
  end = c == ':' || c == '-' ? colonListAt(text, at, add)
        : c == '['            ? decimalListAt(text, at, add)
                              : hexPrefixedListAt(text, at, add);
  end = std::max(end, at + 1);
  return begins && count >= kFewestListed;
}

std::vector<InnerText> textsInside(std::string_view text, const std::function<size_t()>& reachOf, size_t from) {
  std::vector<InnerText> out;
  size_t reach = 0;
  std::vector<Stretch> stretches;
  // After an escape that begins another, those within half the reach are
  // in its stretch without being read: the stretch reaches so much further.
  size_t unread = 0;
  size_t unseen = std::string_view::npos;
  const auto stop = [&](size_t i) {
    const unsigned char c = byteAt(text, i);
    if (unseen == std::string_view::npos && unseenAt(text, i) != 0) unseen = i;
    if (c == 0x1b || c == '<' || c >= 0x80) return i + 1;
    if (beginsEscape(c)) {
      if (i < unread || !beginsInnerEscape(text, i)) return i + 1;
      if (reach == 0) reach = reachOf();
      const Stretch stretch{i > reach ? i - reach : 0, std::min(text.size(), i + reach + reach / 2)};
      if (!stretches.empty() && stretch.begin <= stretches.back().end) {
        stretches.back().end = stretch.end;
      } else {
        stretches.push_back(stretch);
      }
      unread = i + reach / 2;
      return i + 1;
    }
    // Mostly what follows a "[" tells it holds no list of bytes.
    if (c == '[') {
      const size_t digit = i + 1 + (i + 1 < text.size() && text[i + 1] == '-' ? 1 : 0);
      if (!(isDigit(text, digit) && text.substr(digit + 1, 3).find_first_of(", \\") != std::string_view::npos)) return i + 1;
    }
    const auto readList = [&](auto add) {
      return c == ':' || c == '-' ? colonListAt(text, i, add)
             : c == '['            ? decimalListAt(text, i, add)
                                   : hexPrefixedListAt(text, i, add);
    };
    size_t count = 0;
    const size_t end = readList([&](unsigned char, size_t, size_t) { ++count; });
    if (count >= kFewestListed) {
      InnerText& list = out.emplace_back();
      readList([&](unsigned char byte, size_t begin, size_t to) { list.Add(byte, begin, to); });
    }
    return std::max(end, i + 1);
  };
  forEachStop(text, from, stop);
  // The text without the characters a reader does not see, read as any
  // text inside.
  if (unseen != std::string_view::npos) out.push_back(withoutUnseen(text, unseen));
  for (const Stretch& stretch : stretches) {
    const size_t begin = stretchBegin(text, stretch.begin);
    InnerText inner = readOneLevel(text, begin, stretch.end);
    // Where the stretch holds YAML's fold, the text may be a YAML scalar
    // that holds the text inside (a JSON text folded): read as YAML reads it
    // too. Where it holds a "+" of the text's own beside percent escapes,
    // a form's blank. Each stretch is read at most three ways, so that the
    // levels inside cost a bounded number of readings of the text.
    const std::string_view stretched = text.substr(begin, stretch.end - begin);
    if (hasFold(stretched)) out.push_back(readYamlLevel(text, begin, stretch.end));
    if (stretched.find('+') != std::string_view::npos && stretched.find('%') != std::string_view::npos) {
      InnerText form = inner;
      for (size_t k = 0; k < form.bytes.size(); ++k) {
        if (form.bytes[k] == '+' && form.places[k].second - form.places[k].first == 1) form.bytes[k] = ' ';
      }
      if (form.bytes != inner.bytes) out.push_back(std::move(form));
    }
    out.push_back(std::move(inner));
  }
  return out;
}

void addOuterRuns(const InnerText& inner, const SecretRuns& found, SecretRuns& runs) {
  for (const auto& [begin, end] : found) {
    if (begin >= end || end > inner.places.size()) continue;
    runs.emplace_back(inner.places[begin].first, inner.places[end - 1].second);
  }
}

}  // namespace tarvix::secrets::internal
