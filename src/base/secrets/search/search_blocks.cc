#include <bit>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/secrets/search/search_text.h"
#include "base/secrets/search/search_wide.h"

namespace tarvix::secrets::internal {

namespace {

// 64 bytes of a text by what they are to the search, one bit a byte, the
// first byte lowest.
struct Block {
  uint64_t base64 = 0;  // base64 characters (hex digits among them)
  uint64_t hex = 0;     // hex digits
  uint64_t breaks = 0;  // line breaks
  uint64_t blanks = 0;  // blanks and tabs
  uint64_t stops = 0;   // bytes that begin an escape or a form
  // Bytes that begin an escape, and those after which a stop may make the
  // search read on byte by byte; all where that is not known.
  uint64_t escapes = ~uint64_t{0};
  uint64_t follows = ~uint64_t{0};
};

#if defined(__x86_64__) && defined(__SSE2__)
// The same as blockAt, 32 bytes at once.
[[gnu::target("avx2")]] Block wideBlockAt(const HeldForms::Matchers& m, const unsigned char* at) {
  const __m256i classHighs = wideLoad(kClassHighs);
  const __m256i classLows = wideLoad(kClassLows);
  const __m256i stopLows = wideTableOf(m.stopLows);
  const __m256i stopHighs = wideTableOf(m.stopHighs);
  const __m256i escapeLows = wideTableOf(m.escapeLows);
  const __m256i escapeHighs = wideTableOf(m.escapeHighs);
  const __m256i followLows = wideTableOf(m.followLows);
  const __m256i followHighs = wideTableOf(m.followHighs);
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  uint64_t notBase64 = 0;
  uint64_t notHex = 0;
  uint64_t notBreaks = 0;
  uint64_t blanks = 0;
  uint64_t notStops = 0;
  uint64_t notEscapes = 0;
  uint64_t notFollows = 0;
  for (int lane = 0; lane < 2; ++lane) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32 * lane));
    const __m256i low = _mm256_and_si256(x, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
    const __m256i classes = _mm256_and_si256(_mm256_shuffle_epi8(classLows, low), _mm256_shuffle_epi8(classHighs, high));
    const int shift = 32 * lane;
    notBase64 |= uint64_t{outside(classes, _mm256_set1_epi8(kBase64Classes))} << shift;
    notHex |= uint64_t{outside(classes, _mm256_set1_epi8(kHexClasses))} << shift;
    notBreaks |= uint64_t{outside(classes, _mm256_set1_epi8(kBreakClass))} << shift;
    blanks |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(
                  _mm256_cmpeq_epi8(x, _mm256_set1_epi8(' ')), _mm256_cmpeq_epi8(x, _mm256_set1_epi8('\t')))))}
              << shift;
    notStops |= uint64_t{outside(_mm256_shuffle_epi8(stopLows, low), _mm256_shuffle_epi8(stopHighs, high))} << shift;
    notEscapes |= uint64_t{outside(_mm256_shuffle_epi8(escapeLows, low), _mm256_shuffle_epi8(escapeHighs, high))}
                  << shift;
    notFollows |= uint64_t{outside(_mm256_shuffle_epi8(followLows, low), _mm256_shuffle_epi8(followHighs, high))}
                  << shift;
  }
  Block b;
  b.base64 = ~notBase64;
  b.hex = ~notHex;
  b.breaks = ~notBreaks;
  b.blanks = blanks;
  b.stops = ~notStops;
  b.escapes = ~notEscapes;
  b.follows = ~notFollows;
  return b;
}

// Where a run of base64 characters, which holds the two bytes before from
// (their values the low bits of triple), may hold more, read 32 bytes at a
// time: the first place from `from` on
// that is no base64 character or whose character, with the two before it,
// is one of Matchers::triples; or limit, where none is before it (the text
// ending at size). Where that is past from, triple is the values of the two
// characters before it: all that the next character's three take of it.
[[gnu::target("avx2")]] size_t wideTriplesFrom(const HeldForms::Matchers& m, const unsigned char* bytes, size_t from,
                                               size_t limit, size_t size, uint32_t& triple) {
  // The values of the characters read, after those of the two before them.
  alignas(32) std::array<unsigned char, 64> values;
  values[30] = static_cast<unsigned char>(triple >> 6 & 63);
  values[31] = static_cast<unsigned char>(triple & 63);
  const auto* const words = reinterpret_cast<const int*>(m.triples.data());
  const __m256i highs = wideLoad(kClassHighs);
  const __m256i lows = wideLoad(kClassLows);
  const __m256i base64 = _mm256_set1_epi8(kBase64Classes);
  const __m256i offsets = wideLoad(kBase64Offsets);
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  const __m256i sixBits = _mm256_set1_epi8(0x3f);
  const __m256i bitOfWord = _mm256_set1_epi32(31);
  const auto done = [&](size_t to, size_t at) {
    if (to > from) {
      const unsigned char* const last = values.data() + 32 + (to - at);
      triple = uint32_t{last[-2]} << 6 | last[-1];
    }
    return to;
  };
  size_t at = from;
  while (at < limit) {
    const __m256i x = load32(bytes, at, size);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
    const __m256i low = _mm256_and_si256(x, nibble);
    const __m256i other = _mm256_cmpeq_epi8(
        _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(highs, high), _mm256_shuffle_epi8(lows, low)), base64),
        _mm256_setzero_si256());
    __m256i value = _mm256_add_epi8(x, _mm256_shuffle_epi8(offsets, high));
    value = _mm256_blendv_epi8(value, _mm256_set1_epi8(62),
                               _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('+')),
                                               _mm256_cmpeq_epi8(x, _mm256_set1_epi8('-'))));
    value = _mm256_blendv_epi8(value, _mm256_set1_epi8(63), _mm256_cmpeq_epi8(x, _mm256_set1_epi8('_')));
    // Other bytes' values are none, but index the table all the same.
    _mm256_store_si256(reinterpret_cast<__m256i*>(values.data() + 32), _mm256_and_si256(value, sixBits));
    uint32_t stops = static_cast<uint32_t>(_mm256_movemask_epi8(other));
    if (limit - at < 32) stops |= ~uint32_t{0} << (limit - at);
    // The characters before the first stop, 8 at a time.
    const size_t reach = stops != 0 ? static_cast<size_t>(std::countr_zero(stops)) : 32;
    for (size_t k = 0; k < reach; k += 8) {
      const unsigned char* const last = values.data() + 32 + k;
      const __m256i first = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(last - 2)));
      const __m256i second = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(last - 1)));
      const __m256i third = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(last)));
      const __m256i bits =
          _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(first, 12), _mm256_slli_epi32(second, 6)), third);
      const __m256i word = _mm256_i32gather_epi32(words, _mm256_srli_epi32(bits, 5), 4);
      const __m256i bit = _mm256_srlv_epi32(word, _mm256_and_si256(bits, bitOfWord));
      const auto hits = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_slli_epi32(bit, 31))));
      if (hits != 0) return done(at + std::min(reach, k + static_cast<size_t>(std::countr_zero(hits))), at);
    }
    if (stops != 0) return done(at + reach, at);
    values[30] = values[62];
    values[31] = values[63];
    at += 32;
  }
  return done(std::min(at, limit), at);
}
#endif

// Inline, as the search's blocks loop keeps the masks in registers; where
// the processor reads 32 bytes at once (kWide, readings: "wide"), the loop
// is one of its own. kCompared compares 16 bytes at once (readings:
// "compared"). Without SSE2 the blocks are not read (Matchers::readsBlocks).
template <BlockWay kWay>
[[gnu::always_inline]] inline Block blockAt(const HeldForms::Matchers& m, const unsigned char* at) {
#if defined(__x86_64__) && defined(__SSE2__)
  if constexpr (kWay == BlockWay::kWide) return wideBlockAt(m, at);
#endif
#if defined(__SSE2__)
  Block b;
  const auto all = [](char c) { return _mm_set1_epi8(c); };
  // Whether each byte lies in [first, first + span]: bytes below first wrap
  // round to large ones.
  const auto within = [&](__m128i x, char first, char span) {
    const __m128i from = _mm_sub_epi8(x, all(first));
    return _mm_cmpeq_epi8(_mm_min_epu8(from, all(span)), from);
  };
  const auto bits = [](__m128i x) { return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(x))); };
  for (int lane = 0; lane < 4; ++lane) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * lane));
    // Letters of either case as the lower case.
    const __m128i lower = _mm_or_si128(x, all(0x20));
    const __m128i fromA = _mm_sub_epi8(lower, all('a'));
    const __m128i letter = _mm_cmpeq_epi8(_mm_min_epu8(fromA, all(25)), fromA);
    const __m128i hexLetter = _mm_cmpeq_epi8(_mm_min_epu8(fromA, all(5)), fromA);
    const __m128i digit = within(x, '0', 9);
    const __m128i sign = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, all('+')), _mm_cmpeq_epi8(x, all('-'))),
                                      _mm_or_si128(_mm_cmpeq_epi8(x, all('/')), _mm_cmpeq_epi8(x, all('_'))));
    __m128i stops = _mm_setzero_si128();
    for (size_t k = 0; k < m.stopCount; ++k) {
      const __m128i stop = _mm_load_si128(reinterpret_cast<const __m128i*>(m.stops[k].bytes.data()));
      stops = _mm_or_si128(stops, _mm_cmpeq_epi8(x, stop));
    }
    const int shift = 16 * lane;
    b.base64 |= bits(_mm_or_si128(_mm_or_si128(letter, digit), sign)) << shift;
    b.hex |= bits(_mm_or_si128(digit, hexLetter)) << shift;
    b.breaks |= bits(_mm_or_si128(_mm_cmpeq_epi8(x, all('\n')), _mm_cmpeq_epi8(x, all('\r')))) << shift;
    b.blanks |= bits(_mm_or_si128(_mm_cmpeq_epi8(x, all(' ')), _mm_cmpeq_epi8(x, all('\t')))) << shift;
    b.stops |= bits(stops) << shift;
  }
  return b;
#else
  // Every byte stops the blocks.
  (void)m;
  (void)at;
  Block b;
  b.stops = ~uint64_t{0};
  return b;
#endif
}

// The places in x where `length` one bits in a row begin.
inline uint64_t runsOf(uint64_t x, size_t length) {
  if (length > 64) return 0;
  if (length <= 1) return x;
  // Twice the ones in a row each step, the last step by what is left: the
  // steps unrolled, as a loop of them costs more than they do.
  size_t have = 1;
#pragma GCC unroll 6
  for (const size_t step : {1, 2, 4, 8, 16, 32}) {
    if (2 * step >= length) break;
    x &= x >> step;
    have = 2 * step;
  }
  return x & x >> (length - have);
}

// The one bits x ends with, as a count.
size_t trailingOnes(uint64_t x) { return static_cast<size_t>(std::countl_one(x)); }

}  // namespace

std::optional<Search::Counted> Search::countedAt(size_t from, size_t at, bool groupsRead) const {
  const auto& kinds = m_.plain;
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
  for (size_t k = from; k < at; ++k) {
    if (kinds[bytes[k]] & kBreak) return std::nullopt;
  }
  size_t first = at;
  while (first > from && isChar(kinds[bytes[first - 1]])) --first;
  Counted counted;
  counted.chars = at - first;
  // The hex digits, the last first, across blanks.
  constexpr size_t kMostDigits = 64;
  std::array<size_t, kMostDigits> digitAt;
  for (size_t k = at; k > from; --k) {
    const uint32_t kind = kinds[bytes[k - 1]];
    if (kind & kBlank) continue;
    if (!isDigit(kind)) break;
    if (counted.digits == kMostDigits || counted.digits + 1 >= m_.hexRun) return std::nullopt;
    digitAt[counted.digits++] = k - 1;
  }
  const auto value = [&](size_t k) { return charPlusOne(kinds[bytes[k]]) - 1; };
  const auto digit = [&](size_t k) { return digitPlusOne(kinds[bytes[k]]) - 1; };
  if (!groupsRead) {
    uint64_t window = 0;
    for (size_t k = first; k < at; ++k) {
      window = window << 6 | value(k);
      if (k - first >= 3 && beginsInGroup(window & kWindowMask, k - first)) return std::nullopt;
    }
  }
  for (size_t n = counted.digits; n-- > 0;) {
    counted.digitsWindow = counted.digitsWindow << 4 | digit(digitAt[n]);
    if (counted.digits - 1 - n >= 3 &&
        m_.BeginPair(counted.digitsWindow >> 8 & 0xff, counted.digitsWindow & 0xff)) {
      return std::nullopt;
    }
  }
  for (size_t k = at - std::min(counted.chars, size_t{6}); k < at; ++k) counted.window = counted.window << 6 | value(k);
  return counted;
}

Search::Skipped Search::skipBlocks(size_t i) const {
#if defined(__x86_64__) && defined(__SSE2__)
  if (m_.wide) return skipWideBlocks(i);
#endif
  return skipBlocksOf<BlockWay::kCompared>(i);
}

template <BlockWay kWay>
Search::Skipped Search::skipBlocksOf(size_t i) const {
  const auto& kinds = m_.plain;
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
  const size_t size = text_.size();
  const size_t base64Run = m_.base64Run;
  const size_t hexRun = m_.hexRun;
  // Where the last byte that ends both runs ends.
  size_t mark = i;
  // The runs that go on into the block: their bytes and the characters
  // or digits among them, and whether the byte before the block is a line
  // break or a blank that indents the line.
  size_t base64Carry = 0;
  size_t base64CarryChars = 0;
  size_t hexCarry = 0;
  size_t hexCarryDigits = 0;
  uint64_t indentCarry = 0;
  // The long runs of base64 characters and of hex digits being read,
  // where one goes on into the block.
  LongRun run;
  LongHex hexes;
  const auto below = [](size_t k) __attribute__((always_inline)) { return k >= 64 ? ~uint64_t{0} : (uint64_t{1} << k) - 1; };
  // The bits of counted from bit `from` to `to`: mostly all of them, which
  // need no counting.
  const auto ones = [&](uint64_t counted, size_t from, size_t to) __attribute__((always_inline)) {
    const uint64_t in = below(to) & ~below(from);
    return (counted & in) == in ? to - from : static_cast<size_t>(std::popcount(counted & in));
  };
  for (size_t p = i; p < size; p += kBlockBytes) {
    // The block's end, the text's at the last.
    const size_t blockEnd = std::min(p + kBlockBytes, size);
    Block b;
    if (blockEnd == p + kBlockBytes) {
      b = blockAt<kWay>(m_, bytes + p);
    } else {
      // The last bytes, in a block of their own: those after the text
      // end both runs.
      std::array<unsigned char, kBlockBytes> last;
      last.fill('.');
      std::memcpy(last.data(), bytes + p, size - p);
      b = blockAt<kWay>(m_, last.data());
      const uint64_t in = (uint64_t{1} << (size - p)) - 1;
      for (uint64_t* bits : {&b.base64, &b.hex, &b.breaks, &b.blanks, &b.stops}) *bits &= in;
    }
    const uint64_t firstIndents = (b.breaks << 1 | indentCarry) & b.blanks;
    const uint64_t indents = ((b.blanks + firstIndents) ^ b.blanks) & b.blanks;
    const uint64_t base64 = b.base64 | b.breaks | indents;
    const uint64_t hex = b.hex | b.breaks | b.blanks;
    const uint64_t ends = ~(b.base64 | b.breaks | b.blanks | b.stops);
    // The mark before place at, of the bytes that end both runs.
    const auto markBefore = [&](size_t at) __attribute__((always_inline)) {
      if (at <= p) return mark;
      const uint64_t before = ends & below(at - p);
      return before != 0 ? p + 64 - static_cast<size_t>(std::countl_zero(before)) : mark;
    };
    // The first long run of `in` from bit k on that holds `need` of
    // `counted` (with `carried` of them in its bytes before the block,
    // where it goes on from there), or npos; a run that goes on into the
    // next block is counted there (the text's end ends it). Where the
    // runs that are long enough may begin is known once for the block
    // (starts).
    const uint64_t hexStarts = runsOf(hex, hexRun);
    const uint64_t base64Starts = runsOf(base64, base64Run);
    const auto longRun = [&](uint64_t in, uint64_t counted, uint64_t longStarts, size_t carry, size_t carried,
                             size_t need, size_t k) __attribute__((always_inline)) {
      if (k == 0 && carry > 0) {
        const auto first = static_cast<size_t>(std::countr_one(in));
        if (carried + ones(counted, 0, first) >= need) return p - carry;
        k = first;
      }
      for (uint64_t starts = longStarts & ~below(k); starts != 0;) {
        const auto start = static_cast<size_t>(std::countr_zero(starts));
        const size_t end = start + static_cast<size_t>(std::countr_one(in >> start));
        if (end >= 64 && blockEnd < size) return npos;
        if (ones(counted, start, end) >= need) return p + start;
        starts &= ~below(end);
      }
      return npos;
    };
    // The first place that may hold more: an escape, a byte that begins
    // a form, the first byte of a long run of hex digits.
    size_t at = npos;
    // A stop asks for more only before a byte that may follow it so, or
    // where it begins an escape (and at the end of the block or text).
    uint64_t asking = b.stops & (b.escapes | b.follows >> 1 | uint64_t{1} << 63);
    if (blockEnd == size) asking |= b.stops & uint64_t{1} << (size - 1 - p);
    for (uint64_t stops = asking; stops != 0; stops &= stops - 1) {
      const size_t k = p + static_cast<size_t>(std::countr_zero(stops));
      if ((k + 1 == size || m_.StopPair(bytes[k], bytes[k + 1])) &&
          (kinds[bytes[k]] == 0 || (m_.loose ? mayBeginAt<true>(bytes, k, size) : mayBeginAt<false>(bytes, k, size)))) {
        at = k;
        break;
      }
    }
    const size_t stopAt = at;
    // The long runs of hex digits before it: their pairs are read up to
    // it, or to the end of the block; where one begins a form, passPlain
    // reads the run.
    for (size_t next = 0;;) {
      if (hexes.from == npos) {
        size_t from = longRun(hex, b.hex, hexStarts, hexCarry, hexCarryDigits, hexRun, next);
        if (from == npos || from >= at) break;
        while (from < at && !isDigit(kinds[bytes[from]])) ++from;
        if (from >= at) break;
        hexes = LongHex{from};
      }
      const size_t hexLimit = std::min(at, blockEnd);
      const size_t end = readHex(hexes, hexLimit);
      if (end == npos) {
        at = std::min(at, hexes.from);
        hexes = LongHex{};
        break;
      }
      if (end == hexLimit) break;
      hexes = LongHex{};
      next = end - p;
      hexCarry = 0;
    }
    // The long runs of base64 characters before it: their groups are
    // read up to it, or to the end of the block.
    const size_t limit = std::min(at, blockEnd);
    size_t next = 0;
    for (;;) {
      if (run.from == npos) {
        size_t from = longRun(base64, b.base64, base64Starts, base64Carry, base64CarryChars, base64Run, next);
        if (from == npos || from >= limit) break;
        // From its first character: line breaks and indentation before
        // it are none of it.
        while (from < limit && !isChar(kinds[bytes[from]])) ++from;
        if (from >= limit) break;
        run = LongRun{from};
      }
      const size_t end = readRun<kWay == BlockWay::kWide>(run, limit);
      if (end == npos) return run.hit != npos ? Skipped{markBefore(run.from), run.hit, true, true}
                                              : Skipped{markBefore(run.from), run.from};
      if (end == limit) break;
      run = LongRun{};
      next = end - p;
      base64Carry = 0;
    }
    if (at < blockEnd) return {markBefore(at), at, at == stopAt};
    if (ends != 0) mark = p + 64 - static_cast<size_t>(std::countl_zero(ends));
    const size_t base64Tail = trailingOnes(base64);
    const size_t hexTail = trailingOnes(hex);
    base64CarryChars = (base64Tail == 64 ? base64CarryChars : 0) + ones(b.base64, 64 - base64Tail, 64);
    base64Carry = (base64Tail == 64 ? base64Carry : 0) + base64Tail;
    hexCarryDigits = (hexTail == 64 ? hexCarryDigits : 0) + ones(b.hex, 64 - hexTail, 64);
    hexCarry = (hexTail == 64 ? hexCarry : 0) + hexTail;
    indentCarry = ((b.breaks | indents) >> 63) & 1;
  }
  return {size, size};
}

size_t Search::readHex(LongHex& run, size_t limit) const {
  const auto& kinds = m_.plain;
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
  size_t i = run.next != npos ? run.next : run.from;
  uint32_t window = run.window;
  size_t digits = run.digits;
  for (; i < limit; ++i) {
    const uint32_t kind = kinds[bytes[i]];
    const uint32_t digit = digitPlusOne(kind);
    if (digit == 0) {
      if (kind & (kBreak | kBlank)) continue;
      break;
    }
    window = window << 4 | (digit - 1);
    if (digits >= 3 && m_.BeginPair(window >> 8 & 0xff, window & 0xff)) return npos;
    ++digits;
  }
  run.window = window;
  run.digits = digits;
  run.next = i;
  return i;
}

template <bool kWide>
size_t Search::readRun(LongRun& run, size_t limit) const {
  const auto& kinds = m_.plain;
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
  const uint8_t* const values = m_.base64Values.data();
  // The table's words where the loop keeps them in a register.
  const uint64_t* const triples = m_.triples.data();
  const auto begins = [&](uint32_t bits) { return (triples[bits >> 6] >> (bits & 63)) & 1; };
  size_t i = run.next != npos ? run.next : run.from;
  uint32_t triple = run.triple;
  unsigned asked = run.asked;
  size_t chars = run.chars;
  bool indent = run.indent;
  while (i < limit) {
    bool read = false;
    if (asked == 0) {
      // Most of a run: characters of which no three give a pair a form
      // begins with.
      const unsigned char* at = bytes + i;
      const unsigned char* const end = bytes + limit;
      // Once two characters of it are read, the rest of a long stretch
      // is read 32 bytes at a time, up to the place that may hold more.
      [[maybe_unused]] const unsigned char* const wideFrom = kWide && end - at > 3 ? at + 2 : nullptr;
      while (at != end) {
        const uint32_t value = values[*at];
        if (value >= 64) break;
        triple = (triple << 6 | value) & 0x3ffff;
        if (begins(triple)) {
          read = true;
          break;
        }
        ++at;
#if defined(__x86_64__) && defined(__SSE2__)
        if constexpr (kWide) {
          if (at == wideFrom) {
            const size_t from = static_cast<size_t>(at - bytes);
            at = bytes + wideTriplesFrom(m_, bytes, from, limit, text_.size(), triple);
          }
        }
#endif
      }
      const auto passed = static_cast<size_t>(at - (bytes + i));
      if (passed > 0) indent = false;
      chars += passed;
      i += passed;
      if (i == limit) break;
    }
    const uint32_t value = values[bytes[i]];
    if (value >= 64) {
      // Line breaks, and the blanks that indent the line after one, are
      // left out: the run goes on after them.
      const uint32_t kind = kinds[bytes[i]];
      if (!(kind & kBreak) && !(indent && (kind & kBlank))) break;
      indent = true;
      ++i;
      continue;
    }
    indent = false;
    if (!read) triple = (triple << 6 | value) & 0x3ffff;
    // The groups that end with a character whose bits, with the two
    // before it, may give a pair a form begins with, and with the next
    // two, are asked for.
    if (read || begins(triple)) asked = 3;
    if (asked != 0) {
      --asked;
      if (chars >= 3 && beginsInGroup(windowAt(run.from, i), chars)) {
        run.hit = i;
        return npos;
      }
    }
    ++chars;
    ++i;
  }
  run.triple = triple;
  run.chars = chars;
  run.asked = asked;
  run.indent = indent;
  run.next = i;
  return i;
}

uint64_t Search::windowAt(size_t from, size_t last) const {
  uint64_t window = 0;
  int shift = 0;
  for (size_t k = last + 1; k > from && shift < 36;) {
    --k;
    const uint32_t value = m_.base64Values[byteAt(text_, k)];
    if (value >= 64) continue;
    window |= uint64_t{value} << shift;
    shift += 6;
  }
  return window;
}

#if defined(__x86_64__) && defined(__SSE2__)
Search::Skipped Search::skipWideBlocks(size_t i) const { return skipBlocksOf<BlockWay::kWide>(i); }
#endif


}  // namespace tarvix::secrets::internal
