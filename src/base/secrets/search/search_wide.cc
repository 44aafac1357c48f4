#include "base/secrets/search/search_wide.h"

#include <algorithm>
#include <bit>

#include "base/secrets/readings/escapes.h"
#include "base/secrets/readings/inside.h"
#include "base/secrets/readings/unseen.h"
#include "base/secrets/search/search_text.h"

namespace tarvix::secrets::internal {

#if defined(__x86_64__) && defined(__SSE2__)
namespace {

// The bytes of x that are c, as bytes of all ones.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i is(__m256i x, char c) {
  return _mm256_cmpeq_epi8(x, _mm256_set1_epi8(c));
}

// The eight bytes from at, as eight numbers of 32 bits.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i widen(const unsigned char* at) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
}

// Whether the bit of each of eight indices is set in a table of words,
// one bit each.
[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t bitsOf(const int* words, __m256i indices) {
  const __m256i word = _mm256_i32gather_epi32(words, _mm256_srli_epi32(indices, 5), 4);
  const __m256i bit = _mm256_srlv_epi32(word, _mm256_and_si256(indices, _mm256_set1_epi32(31)));
  return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_slli_epi32(bit, 31))));
}

// Whether the triple of base64 values that ends at each of at[0] to at[7]
// is held in a table of words, one bit each.
[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t triplesHeld(const int* words, const unsigned char* at) {
  return bitsOf(words, _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(widen(at - 2), 12), _mm256_slli_epi32(widen(at - 1), 6)),
                                       widen(at)));
}

// Whether the decoded pair of hex digits around the blanks at `at`, which
// follow a digit, may begin a form: the windows of four digits of the run
// (blanks between them left out) that hold digits on both sides of them.
bool hexAcrossBlanks(const HeldForms::Matchers& m, const unsigned char* bytes, size_t size, size_t at) {
  std::array<uint32_t, 6> digits{};
  size_t before = 0;
  for (size_t k = at; k > 0 && before < 3;) {
    const unsigned char c = bytes[--k];
    if (isBlank(c)) continue;
    if (hexValue(c) < 0) break;
    ++before;
  }
  // The digits before, in order, then those after.
  size_t have = 0;
  for (size_t k = at, left = before; k > 0 && left > 0;) {
    const unsigned char c = bytes[--k];
    if (isBlank(c)) continue;
    digits[--left] = static_cast<uint32_t>(hexValue(c));
    ++have;
  }
  for (size_t k = at; k < size && have < before + 3; ++k) {
    const unsigned char c = bytes[k];
    if (isBlank(c)) continue;
    if (hexValue(c) < 0) break;
    digits[have++] = static_cast<uint32_t>(hexValue(c));
  }
  for (size_t from = before > 3 ? before - 3 : 0; from < before && from + 4 <= have; ++from) {
    const uint32_t first = digits[from] << 4 | digits[from + 1];
    const uint32_t second = digits[from + 2] << 4 | digits[from + 3];
    if (m.BeginPair(first, second) && !m.Utf16Pair(first, second)) return true;
  }
  return false;
}

// Whether the pair of bytes the four hex digits that end at text[last] give
// may begin a form: one held for text in UTF-16 only where the eight digits
// from the first give a quad held.
[[gnu::noinline]] bool hexBeginsAt(const HeldForms::Matchers& m, const unsigned char* bytes, size_t size, size_t last) {
  const size_t first = last - 3;
  const auto byteAt = [&](size_t at) { return static_cast<uint32_t>(hexValue(bytes[at]) << 4 | hexValue(bytes[at + 1])); };
  if (!m.Utf16Pair(byteAt(first), byteAt(first + 2))) return true;
  if (m.quads.empty()) return true;
  if (first + 8 > size) return false;
  std::array<unsigned char, 4> four{};
  for (size_t k = 0; k < 4; ++k) {
    if (hexValue(bytes[first + 2 * k]) < 0 || hexValue(bytes[first + 2 * k + 1]) < 0) return false;
    four[k] = static_cast<unsigned char>(byteAt(first + 2 * k));
  }
  return m.BeginQuad(four.data());
}

// Whether a form may begin in the bytes the run of base64 characters gives
// around the three characters that end at k, which give a pair a form
// begins with in one of the three places they can have in a group: the
// four bytes from the pair's first on that the stream steps with (the line
// breaks they give, and the blanks after those, are left out) are the first
// four of a form. A line break or an escape in the text, which the run of
// the stream goes on across, may make one.
bool base64BeginsAt(const HeldForms::Matchers& m, const unsigned char* bytes, size_t size, size_t k) {
  if (m.quads.empty()) return true;
  const auto& values = m.base64Values;
  // The group of the pair's first byte begins two characters before the
  // three, three or five; the byte is its first, second or third.
  constexpr size_t kBack[] = {2, 3, 5};
  for (size_t place = 0; place < 3; ++place) {
    if (k < kBack[place]) continue;
    size_t group = k - kBack[place];
    size_t byte = place;
    std::array<unsigned char, 4> four{};
    size_t have = 0;
    bool indent = false;
    // Bytes left out are few: where there are many, a form may begin.
    bool may = true;
    for (size_t read = 0; read < 16; ++read) {
      // The two characters of the byte.
      const size_t first = group + byte;
      if (first + 1 >= size) {
        may = false;
        break;
      }
      const uint32_t a = values[bytes[first]];
      const uint32_t b = values[bytes[first + 1]];
      if (a >= 64 || b >= 64) {
        // The stream goes on with the run after a line break, and may after
        // an escape, which stands for other bytes.
        const unsigned char c = bytes[a >= 64 ? first : first + 1];
        may = isLineBreak(c) || beginsEscape(c);
        break;
      }
      const auto c = static_cast<unsigned char>((a << (2 + 2 * byte) | b >> (4 - 2 * byte)) & 0xff);
      // A backslash after the first byte may begin an escape of the form's
      // next, which the text decoded is read for.
      if (c == '\\' && have > 0) break;
      if (!leavesOut(c, indent)) {
        four[have++] = c;
        if (have == 4) {
          may = m.BeginQuad(four.data());
          break;
        }
      } else if (have == 0) {
        // The pair's first byte is no byte the stream steps with.
        may = false;
        break;
      }
      if (++byte == 3) {
        byte = 0;
        group += 4;
      }
    }
    if (may) return true;
  }
  return false;
}

// Whether the "=" at text[at], after a base64 character, is padding: the
// text ends there, or another "=" or a byte that ends a word follows ("=="
// of "dTpwQHNzMQ==", not "=" of "key=value" nor of msg="...").
bool paddingEndsAt(std::string_view text, size_t at) {
  if (at + 1 >= text.size()) return true;
  switch (text[at + 1]) {
    case '=':
    case ' ':
    case '\t':
    case '\r':
    case '\n':
    case '.':
    case ',':
    case ';':
    case ')':
    case ']':
    case '}':
    case '&':
    case '\'':
      return true;
    default:
      return false;
  }
}

// The bytes of a block that stand in a run of ones of a length or more
// (2 to 32), or in the run that ends the block and may go on after it; a
// bit each, the block's after the block before's. A run that began before
// the block before fills it, and is seen as long.
class LongRuns {
 public:
  explicit LongRuns(size_t length) : shifts_(kSteps[std::clamp<size_t>(length, 1, 32)]) {}

  uint32_t Of(uint32_t in, uint32_t before) const {
    const uint64_t both = uint64_t{in} << 32 | before;
    uint64_t starts = both;
#pragma GCC unroll 5
    for (const uint8_t shift : shifts_) starts &= starts >> shift;
    const auto ending = static_cast<unsigned>(std::countl_one(in));
    const uint32_t last = ending == 0 ? 0 : ~uint32_t{0} << (32 - ending);
    // Most blocks hold no run as long.
    if (starts == 0) return last;
    // A run's first start is its first byte: adding it to the run's ones
    // carries through them all.
    const uint64_t first = starts & ~(starts << 1);
    const uint64_t runs = ((both + first) ^ both) & both;
    return static_cast<uint32_t>(runs >> 32) | last;
  }

 private:
  // For each length, the steps of runsOf (search_blocks.cc) that find
  // where its runs begin, a step not taken a shift of 0.
  using Steps = std::array<uint8_t, 5>;
  static constexpr std::array<Steps, 33> kSteps = [] {
    std::array<Steps, 33> all{};
    for (size_t length = 1; length <= 32; ++length) {
      size_t have = 1;
      for (size_t k = 0; k + 1 < all[length].size() && 2 * (size_t{1} << k) < length; ++k) {
        all[length][k] = static_cast<uint8_t>(size_t{1} << k);
        have = 2 * (size_t{1} << k);
      }
      all[length].back() = static_cast<uint8_t>(length - have);
    }
    return all;
  }();
  const Steps& shifts_;
};

// Where in text a form may be found first, read 32 bytes at a time: the
// first 32 bytes that hold an escape or a line break (but those the text
// ends with), or two bytes in a row (four, where the forms are as long)
// that begin a form, or two of the bytes its runs of base64 characters or
// of hex digits (across blanks and tabs) give in a row that do; npos where
// none do. Before there the stream of the text is its bytes and no form
// begins in it: a form found begins at most a few bytes before (its first
// pair taken by the characters or digits before, see kFormsBefore). The
// search reads the bytes of a run of base64 characters, or of hex digits
// and blanks, only where it is long enough to hold a form (base64Run,
// hexRun): those of shorter runs are not asked for. Part
// of the "wide" reading (bench/README.md: what it saves is measured on the
// CLI's stderr line by line, bench/held_secrets_cli.sh).
// With inside, where a list of bytes (inside.h) first gives two bytes in a
// row that begin a form: at a ":" or "-" of three between hex pairs, an "x"
// or "X" of "0x" after a "0" and before the byte that parts it from the
// next, a "[" before a digit or a "-", each of which a list of as many
// bytes as a value holds in one of the blocks it stands in; or where a
// character a reader does not see (unseen.h) may first stand. Only npos is
// changed.
[[gnu::target("avx2")]] size_t wideFormsFrom(const HeldForms::Matchers& m, std::string_view text, size_t* inside) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  const __m256i classHighs = wideLoad(kClassHighs);
  const __m256i classLows = wideLoad(kClassLows);
  const __m256i stopLows = wideTableOf(m.stopLows);
  const __m256i stopHighs = wideTableOf(m.stopHighs);
  const __m256i followLows = wideTableOf(m.followLows);
  const __m256i followHighs = wideTableOf(m.followHighs);
  const __m256i offsets = wideLoad(kBase64Offsets);
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  const auto* const tripleWords = reinterpret_cast<const int*>(m.triples.data());
  const auto* const pairWords = reinterpret_cast<const int*>(m.pairs.data());
  // The values of the base64 characters and hex digits of the 32 bytes
  // read, from 32 on, after those of the last bytes before them.
  alignas(32) std::array<unsigned char, 64> base64Values{};
  alignas(32) std::array<unsigned char, 64> hexValues{};
  uint32_t base64Before = 0;
  uint32_t hexBefore = 0;
  uint32_t hexBlanksBefore = 0;
  // A run as short as a piece cut short that decodes to one is read too.
  const LongRuns base64Runs(std::min<size_t>({m.base64Run, (SecretRegistry::kCutBytes * 4 + 2) / 3, 32}));
  const LongRuns hexRuns(std::min<size_t>(m.hexRun, 32));
  size_t body = size;
  while (body > 0 && isLineBreak(bytes[body - 1])) --body;
  bool askLists = inside != nullptr;
  bool askPadding = inside != nullptr;
  size_t listEnd = 0;
  // By a byte's low half, what it is with the bit 0x20 set where it is one
  // of the rare bytes asked about: "{" for a "[" (or a "{"), "x" for an
  // "x" or an "X", "<" (of "<wbr>"), 0xe2 for 0xc2 and 0xe2 and 0xef for
  // 0xcf and 0xef (the first bytes of U+00AD, U+200B to U+2060 and U+FEFF),
  // else a byte no byte is with it.
  alignas(16) static constexpr std::array<unsigned char, 16> kRareBytes = {0, 0, 0xe2, 0, 0, 0, 0, 0,
                                                                          'x', 0, 0, '{', '<', 0, 0, 0xef};
  const __m256i rareBytes = wideTableOf(kRareBytes);
  static_assert([] {
    for (int c = 0; c < 256; ++c) {
      const auto b = static_cast<unsigned char>(c);
      const int marks = kMarkLows[b & 15] & kMarkHighs[b >> 4];
      const bool escape = std::find(kEscapeIntroducers.begin(), kEscapeIntroducers.end(), b) != kEscapeIntroducers.end();
      if (((marks & (kEscapeMark | kBackslashMark)) != 0) != escape || ((marks & kBreakMark) != 0) != (b == '\n' || b == '\r') ||
          ((marks & (kBlankMark | kTabMark)) != 0) != (b == ' ' || b == '\t')) {
        return false;
      }
    }
    return true;
  }());
  for (size_t p = 0; p < size; p += 32) {
    const __m256i x = load32(bytes, p, size);
    const __m256i low = _mm256_and_si256(x, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
    const __m256i marks = _mm256_and_si256(_mm256_shuffle_epi8(wideLoad(kMarkLows), low),
                                           _mm256_shuffle_epi8(wideLoad(kMarkHighs), high));
    // The line breaks a text ends with are left out, and read as a blank
    // only after a byte that begins a form, which asks for the pair of it
    // and a line break below; no escape stands among them.
    uint32_t stopsHere = ~outside(marks, wideLoad(kEscapesAndBreaks));
    if (body < p + 32) stopsHere &= body > p ? (uint32_t{1} << (body - p)) - 1 : 0;
    if (stopsHere != 0) return p;
    const __m256i classes = _mm256_and_si256(_mm256_shuffle_epi8(classLows, low), _mm256_shuffle_epi8(classHighs, high));
    const uint32_t base64 = ~outside(classes, wideLoad(kBase64ClassBits));
    const uint32_t hex = ~outside(classes, wideLoad(kHexClassBits));
    uint32_t pads = askPadding ? static_cast<uint32_t>(_mm256_movemask_epi8(is(x, '='))) : 0;
    if (pads != 0) {
      // Base64's padding: what a run of it decodes to is read too (a value
      // encoded twice, a short one in credentials), see decoded.h.
      pads &= (base64 << 1 | base64Before >> 31) & ~(base64 >> 1);
      for (; pads != 0; pads &= pads - 1) {
        const size_t at = p + static_cast<size_t>(std::countr_zero(pads));
        if (at < size && paddingEndsAt(text, at)) {
          size_t run = at;
          while (run > 0 && base64Value(bytes[run - 1]) >= 0) --run;
          *inside = std::min(*inside, run);
          askPadding = false;
          break;
        }
      }
    }
    if (askLists) {
      // A ":" or "-" of three, 3 bytes apart (kColonClass, which a "*" and
      // a "=" have too); a "[" before a digit or a "-"; an "x" or "X"
      // before two hex digits and a byte that is no letter nor digit (the
      // "x" of "0x63, 0x6f", not of a pointer's "0x7f3a..."); the first
      // byte of a character a reader does not see. The byte each low half
      // may be of the rare ones, compared at once. A list read is passed
      // over whole.
      const auto colons = static_cast<uint32_t>(_mm256_movemask_epi8(classes));
      const __m256i folded = _mm256_or_si256(x, _mm256_set1_epi8(0x20));
      const auto rare = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(folded, _mm256_shuffle_epi8(rareBytes, low))));
      uint32_t lists = colons & colons >> 3 & colons >> 6;
      uint32_t unseen = 0;
      if (rare != 0) {
        const auto brackets = static_cast<uint32_t>(_mm256_movemask_epi8(is(x, '[')));
        const auto prefixes = static_cast<uint32_t>(_mm256_movemask_epi8(is(folded, 'x')));
        unseen = rare & (static_cast<uint32_t>(_mm256_movemask_epi8(x)) | static_cast<uint32_t>(_mm256_movemask_epi8(is(x, '<'))));
        lists |= (brackets & (hex >> 1 | colons >> 1 | 1u << 31)) | (prefixes & hex >> 1 & hex >> 2 & ~(base64 >> 3));
      }
      // The reading without the characters a reader does not see, and the
      // texts inside, are read from the block on, where one stands.
      for (; unseen != 0; unseen &= unseen - 1) {
        const size_t at = p + static_cast<size_t>(std::countr_zero(unseen));
        if (at < size && (bytes[at] >= 0x80 ? rawUnseenAt(text, at) : unseenAt(text, at)) != 0) {
          *inside = p;
          askLists = false;
          lists = 0;
          break;
        }
      }
      for (; lists != 0; lists &= lists - 1) {
        const size_t at = p + static_cast<size_t>(std::countr_zero(lists));
        if (at >= size || at < listEnd) continue;
        if (listBeginsForm(m, text, at, listEnd)) {
          *inside = at;
          askLists = false;
          break;
        }
      }
    }
    const uint32_t stops = ~outside(_mm256_shuffle_epi8(stopLows, low), _mm256_shuffle_epi8(stopHighs, high));
    const uint32_t follows = ~outside(_mm256_shuffle_epi8(followLows, low), _mm256_shuffle_epi8(followHighs, high));
    // The bytes as they stand.
    for (uint32_t asking = stops & (follows >> 1 | 1u << 31); asking != 0; asking &= asking - 1) {
      const size_t at = p + static_cast<size_t>(std::countr_zero(asking));
      if (at + 1 >= size || !m.BeginPair(bytes[at], bytes[at + 1])) continue;
      if (m.quads.empty() || at + 4 > size || m.BeginQuad(bytes + at)) return p;
      if (m.loose && ((m.plain[bytes[at + 1]] | m.plain[bytes[at + 2]] | m.plain[bytes[at + 3]]) & kGapByte) &&
          beginsLoosely(m, bytes, at, size)) {
        return p;
      }
    }
    // The base64: three characters in a row, their values worked out
    // where some are asked for (the two before the block's too).
    uint32_t triples = base64 & (base64 << 1 | base64Before >> 31) & (base64 << 2 | base64Before >> 30);
    if (triples != 0) triples &= base64Runs.Of(base64, base64Before);
    if (triples != 0) {
      // The first two characters of each, in the block (those before it are
      // not known here).
      const uint32_t firsts = ~outside(_mm256_shuffle_epi8(wideTableOf(m.tripleFirstLows), low),
                                       _mm256_shuffle_epi8(wideTableOf(m.tripleFirstHighs), high));
      const uint32_t seconds = ~outside(_mm256_shuffle_epi8(wideTableOf(m.tripleSecondLows), low),
                                        _mm256_shuffle_epi8(wideTableOf(m.tripleSecondHighs), high));
      triples &= (firsts << 2 | 3) & (seconds << 1 | 1);
    }
    if (triples != 0) {
      __m256i value = _mm256_add_epi8(x, _mm256_shuffle_epi8(offsets, high));
      value = _mm256_blendv_epi8(value, _mm256_set1_epi8(62), _mm256_or_si256(is(x, '+'), is(x, '-')));
      value = _mm256_blendv_epi8(value, _mm256_set1_epi8(63), is(x, '_'));
      _mm256_store_si256(reinterpret_cast<__m256i*>(base64Values.data() + 32),
                         _mm256_and_si256(value, _mm256_set1_epi8(0x3f)));
      // A block after the first has 32 bytes before it.
      if (p > 0) {
        base64Values[30] = m.base64Values[bytes[p - 2]] & 0x3f;
        base64Values[31] = m.base64Values[bytes[p - 1]] & 0x3f;
      }
    }
    // Eight lanes a step, a gather: those whose characters may begin a
    // triple held are few in a block.
    for (uint32_t lanes = triples; lanes != 0;) {
      const auto k = static_cast<size_t>(std::countr_zero(lanes)) & ~size_t{7};
      const unsigned char* const at = base64Values.data() + 32 + k;
      const uint32_t found = triplesHeld(tripleWords, at);
      for (uint32_t hits = found & (triples >> k) & 0xff; hits != 0; hits &= hits - 1) {
        if (base64BeginsAt(m, bytes, size, p + k + static_cast<size_t>(std::countr_zero(hits)))) return p;
      }
      lanes &= ~(uint32_t{0xff} << k);
    }
    base64Before = base64;
    // The hex: four digits in a row, and those across blanks.
    const uint32_t blanks = ~outside(marks, wideLoad(kBlankMarks));
    const uint32_t hexBlanks = hex | blanks;
    // Two digits in a row after two (those of the block before's end too).
    const uint32_t hexPairs = hex & (hex << 1 | hexBefore >> 31);
    uint32_t quads = hexPairs & (hexPairs << 2 | (hexBefore & hexBefore << 1) >> 30);
    // Blanks after a digit and before a digit or more blanks (the next
    // bytes, after the last of the 32, are not known here).
    uint32_t spans = blanks & (hex << 1 | hexBefore >> 31) & ((hex | blanks) >> 1 | 1u << 31);
    if ((quads | spans) != 0) {
      const uint32_t inLong = hexRuns.Of(hexBlanks, hexBlanksBefore);
      quads &= inLong;
      spans &= inLong;
    }
    hexBlanksBefore = hexBlanks;
    if (quads != 0) {
      const __m256i digit = _mm256_blendv_epi8(_mm256_sub_epi8(_mm256_or_si256(x, _mm256_set1_epi8(0x20)),
                                                               _mm256_set1_epi8('a' - 10)),
                                               _mm256_sub_epi8(x, _mm256_set1_epi8('0')),
                                               _mm256_cmpgt_epi8(_mm256_set1_epi8(':'), x));
      _mm256_store_si256(reinterpret_cast<__m256i*>(hexValues.data() + 32), _mm256_and_si256(digit, nibble));
      if (p > 0) {
        for (size_t k = 1; k <= 3; ++k) hexValues[32 - k] = static_cast<unsigned char>(hexValue(bytes[p - k]) & 15);
      }
    }
    for (uint32_t lanes = quads; lanes != 0;) {
      const auto k = static_cast<size_t>(std::countr_zero(lanes)) & ~size_t{7};
      const unsigned char* const at = hexValues.data() + 32 + k;
      const __m256i bits = _mm256_or_si256(
          _mm256_or_si256(_mm256_slli_epi32(widen(at - 3), 12), _mm256_slli_epi32(widen(at - 2), 8)),
          _mm256_or_si256(_mm256_slli_epi32(widen(at - 1), 4), widen(at)));
      for (uint32_t hits = bitsOf(pairWords, bits) & (quads >> k) & 0xff; hits != 0; hits &= hits - 1) {
        if (hexBeginsAt(m, bytes, size, p + k + static_cast<size_t>(std::countr_zero(hits)))) return p;
      }
      lanes &= ~(uint32_t{0xff} << k);
    }
    for (uint32_t asking = spans; asking != 0; asking &= asking - 1) {
      if (hexAcrossBlanks(m, bytes, size, p + static_cast<size_t>(std::countr_zero(asking)))) return p;
    }
    hexBefore = hex;
  }
  return std::string_view::npos;
}

}  // namespace

bool hasWide() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#else
bool hasWide() { return false; }
#endif

namespace {

// The bytes before the place wideFormsFrom gives in which a form found may
// begin: the pair of bytes its base64 begins with takes bits of up to four
// characters, of a group that begins two before them; its hex, digits
// before those across blanks.
constexpr size_t kFormsBefore = 16;

}  // namespace

size_t formsFrom(const HeldForms::Matchers& m, std::string_view text, size_t* inside) {
#if defined(__x86_64__) && defined(__SSE2__)
  if (m.wide) {
    size_t lists = std::string_view::npos;
    const size_t at = wideFormsFrom(m, text, inside != nullptr ? &lists : nullptr);
    // Where the search reads on byte by byte, escapes may stand.
    if (inside != nullptr) *inside = std::min(*inside, std::min(lists, at));
    if (at == std::string_view::npos) return at;
    return at > kFormsBefore ? at - kFormsBefore : 0;
  }
#endif
  if (inside != nullptr) *inside = 0;
  return 0;
}

}  // namespace tarvix::secrets::internal
