#include "base/secrets/search.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#include <tmmintrin.h>
#endif

#include "base/secrets/anchor.h"
#include "base/secrets/escapes.h"
#include "base/secrets/forms.h"

namespace tarvix::secrets {

using namespace internal;

namespace {

// The bits of six base64 characters.
constexpr uint64_t kWindowMask = (uint64_t{1} << 36) - 1;

// The kinds of bytes of HeldForms::Matchers::plain.
constexpr uint32_t kPlain = 0x8000;
constexpr uint32_t kBreak = 0x4000;
constexpr uint32_t kBlank = 0x2000;
constexpr uint32_t kBegins = 0x0080;  // the byte begins a form
// A base64 character that begins no form, and is no hex digit (kLetter) or
// is one (kHexLetter): most of a text, which the search reads by the
// shortest path.
constexpr uint32_t kLetter = 0x10000;
constexpr uint32_t kHexLetter = 0x20000;
// Either of them.
constexpr uint32_t kCounted = 0x40000;

// The places in the text of the last bytes a stream of the search read,
// those it read in the middle of a form, so that a form found ends where
// the byte it ends with ends and begins where its first byte begins.
class Channel {
 public:
  // With hits, the bytes of each tag that ends (an anchor found) go there
  // too.
  // Its rings are made when a form first begins in it: in most texts none
  // does in most channels, and a text of one line pays for what it uses.
  Channel(size_t capacity, std::vector<std::string>* hits) : hits_(hits), mask_(capacity - 1) {}

  // Reads byte, which the text gives at [begin, end), into runs when a form
  // ends with it.
  void Step(const PatternMatcher& forms, unsigned char byte, size_t begin, size_t end, SecretRuns& runs) {
    state_ = forms.Next(state_, byte);
    // A byte after which no form has begun is in no form found later.
    if (state_ != PatternMatcher::kStart) keep(forms, byte, begin, end, runs);
  }
  // The same for a byte that an encoded text gives: it leaves out line
  // breaks and the indentation after them as the stream does.
  void Decoded(const PatternMatcher& forms, unsigned char byte, size_t begin, size_t end, SecretRuns& runs) {
    if (!leavesOut(byte, indent_)) Step(forms, byte, begin, end, runs);
  }
  void Reset() {
    state_ = PatternMatcher::kStart;
    indent_ = false;
  }
  bool Idle() const { return state_ == PatternMatcher::kStart; }
  PatternMatcher::State State() const { return state_; }
  // The channel this one forked from last, if any.
  const Channel* Before() const { return before_; }
  // Goes on from where other (of the same capacity) stands, as another
  // reading of the bytes from here: what other read before stays in
  // other's ring (or in the ring of the channel other forked from), which
  // other, reading no more bytes than this one from here on, keeps for as
  // long as a form found here may reach back to it. So a fork costs the
  // same however long the forms are.
  void Fork(const Channel& other) {
    state_ = other.state_;
    indent_ = other.indent_;
    read_ = forkRead_ = other.read_;
    before_ = &other;
  }
  // Goes on as fork, a channel forked from this one, reads, as another
  // reading of the bytes from here: the bytes fork read since it forked are
  // copied into this ring (those a form may reach back to), and fork goes
  // on as forked from here, so that each byte is copied once.
  void Rejoin(Channel& fork) {
    if (begins_.empty()) {
      begins_.resize(mask_ + 1);
      if (hits_ != nullptr) bytes_.resize(mask_ + 1);
    }
    const size_t from = std::max(fork.forkRead_, fork.read_ > mask_ ? fork.read_ - mask_ : 0);
    for (size_t read = from; read < fork.read_; ++read) {
      begins_[read & mask_] = fork.begins_[read & mask_];
      if (hits_ != nullptr) bytes_[read & mask_] = fork.bytes_[read & mask_];
    }
    state_ = fork.state_;
    indent_ = fork.indent_;
    read_ = fork.read_;
    fork.forkRead_ = fork.read_;
  }

 private:
  [[gnu::noinline]] void keep(const PatternMatcher& forms, unsigned char byte, size_t begin, size_t end,
                              SecretRuns& runs) {
    if (begins_.empty()) {
      begins_.resize(mask_ + 1);
      if (hits_ != nullptr) bytes_.resize(mask_ + 1);
    }
    if (hits_ != nullptr) bytes_[read_ & mask_] = byte;
    begins_[read_++ & mask_] = begin;
    if (const uint32_t length = forms.Longest(state_)) runs.emplace_back(beginOf(read_ - length), end);
    // Every tag is an anchor of kAnchorBytes bytes.
    if (hits_ != nullptr && forms.Tagged(state_)) {
      std::string& hit = hits_->emplace_back(kAnchorBytes, '\0');
      for (size_t k = 0; k < kAnchorBytes; ++k) hit[k] = static_cast<char>(byteOf(read_ - kAnchorBytes + k));
    }
  }
  // Where the read-th byte read begins, and the byte, kept in this ring or,
  // before a fork, where the channel forked from keeps it.
  size_t beginOf(size_t read) const { return read >= forkRead_ ? begins_[read & mask_] : before_->beginOf(read); }
  unsigned char byteOf(size_t read) const { return read >= forkRead_ ? bytes_[read & mask_] : before_->byteOf(read); }

  PatternMatcher::State state_ = PatternMatcher::kStart;
  bool indent_ = false;
  std::vector<size_t> begins_;
  std::vector<unsigned char> bytes_;  // the bytes read, where they are kept for hits_
  std::vector<std::string>* hits_;
  size_t read_ = 0;
  size_t mask_;
  // The channel forked from (Fork), and the first read this ring holds
  // since.
  const Channel* before_ = nullptr;
  size_t forkRead_ = 0;
};

size_t capacityFor(const PatternMatcher& forms, size_t textSize) {
  size_t capacity = 1;
  while (capacity <= std::min(forms.MaxLength(), textSize)) capacity <<= 1;
  return capacity;
}

// A character of an encoded text: its value and where it stands.
struct Digit {
  uint32_t value;
  size_t begin;
  size_t end;
};

// The value of a hex digit plus one, in the bits of Matchers::plain.
constexpr uint32_t kHexDigit = 0x1f00;

// The hex digits the run of base64 characters [from, to) ends with.
inline size_t lastHexLetters(const std::array<uint32_t, 256>& kinds, const unsigned char* bytes, size_t from,
                             size_t to) {
  size_t i = to;
  while (i > from && (kinds[bytes[i - 1]] & kHexDigit)) --i;
  return to - i;
}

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

// Tables of 16 by the low and the high half of a byte whose bits share one
// for each byte of set, and for some others where the bytes of set have
// more than eight high halves.
void nibbleTables(const std::array<bool, 256>& set, std::array<unsigned char, 16>& lows,
                  std::array<unsigned char, 16>& highs) {
  std::array<int, 16> bitOf;
  bitOf.fill(-1);
  int bits = 0;
  for (int c = 0; c < 256; ++c) {
    if (!set[c]) continue;
    if (bitOf[c >> 4] < 0) bitOf[c >> 4] = bits++ % 8;
    highs[c >> 4] |= static_cast<unsigned char>(1u << bitOf[c >> 4]);
    lows[c & 15] |= static_cast<unsigned char>(1u << bitOf[c >> 4]);
  }
}

#if defined(__x86_64__) && defined(__SSE2__)
// Tables of 16 by a byte's high or low half, twice, for the 32 bytes of a
// register.
using WideTable = std::array<signed char, 32>;
constexpr WideTable wideTable(std::array<signed char, 16> half) {
  WideTable t{};
  for (size_t k = 0; k < 32; ++k) t[k] = half[k % 16];
  return t;
}
// The classes of a byte are the bits the tables give both its halves: a
// base64 character has one of kBase64Classes (a bit for each high half but
// those of the letters, which share the low halves of their cases), a hex
// digit one of kHexClasses, a line break kBreakClass.
constexpr signed char kHexLetterClass = 32;
constexpr signed char kBreakClass = 64;
constexpr signed char kBase64Classes = 31;
constexpr signed char kHexClasses = 2 | kHexLetterClass;
alignas(32) constexpr WideTable kClassHighs =
    wideTable({kBreakClass, 0, 1, 2, 4 | kHexLetterClass, 8, 4 | kHexLetterClass, 16, 0, 0, 0, 0, 0, 0, 0, 0});
alignas(32) constexpr WideTable kClassLows = wideTable({
    2 | 8 | 16,                                  // 0
    2 | 4 | 8 | 16 | kHexLetterClass,            // 1
    2 | 4 | 8 | 16 | kHexLetterClass,            // 2
    2 | 4 | 8 | 16 | kHexLetterClass,            // 3
    2 | 4 | 8 | 16 | kHexLetterClass,            // 4
    2 | 4 | 8 | 16 | kHexLetterClass,            // 5
    2 | 4 | 8 | 16 | kHexLetterClass,            // 6
    2 | 4 | 8 | 16,                              // 7
    2 | 4 | 8 | 16,                              // 8
    2 | 4 | 8 | 16,                              // 9
    4 | 8 | 16 | kBreakClass,                    // A: Z, z, a line feed
    1 | 4,                                       // B: +
    4,                                           // C
    1 | 4 | kBreakClass,                         // D: -, a carriage return
    4,                                           // E
    1 | 4 | 8,                                   // F: /, _
});

// A table of 16 for both halves of a register.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i wideTableOf(const std::array<unsigned char, 16>& t) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.data())));
}

// The bytes none of whose classes are in `in`, one bit each.
[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t outside(__m256i classes, __m256i in) {
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(classes, in), _mm256_setzero_si256())));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i wideLoad(const WideTable& t) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(t.data()));
}

// What a base64 character's value is less than the byte, by its high half:
// exact for the letters, the digits and the slash; the rest are compared.
alignas(32) constexpr WideTable kBase64Offsets = wideTable({0, 0, 16, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0});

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

// The 32 bytes of the text (of size bytes) from at; where fewer are left,
// those and then bytes that end every run ('.').
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i load32(const unsigned char* bytes, size_t at, size_t size) {
  if (size - at >= 32) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
  alignas(32) std::array<unsigned char, 32> last;
  last.fill('.');
  std::memcpy(last.data(), bytes + at, size - at);
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(last.data()));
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
    if (m.BeginPair(digits[from] << 4 | digits[from + 1], digits[from + 2] << 4 | digits[from + 3])) return true;
  }
  return false;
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

// Where in text a form may be found first, read 32 bytes at a time: the
// first 32 bytes that hold an escape or a line break (but those the text
// ends with), or two bytes in a row (four, where the forms are as long)
// that begin a form, or two of the bytes its runs of base64 characters or
// of hex digits (across blanks and tabs) give in a row that do; npos where
// none do. Before there the stream of the text is its bytes and no form
// begins in it: a form found begins at most a few bytes before (its first
// pair taken by the characters or digits before, see kFormsBefore).
[[gnu::target("avx2")]] size_t wideFormsFrom(const HeldForms::Matchers& m, std::string_view text) {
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
  size_t body = size;
  while (body > 0 && isLineBreak(bytes[body - 1])) --body;
  static_assert(kEscapeIntroducers == std::array<unsigned char, 4>{'%', '&', '\'', '\\'},
                "the bytes that begin an escape are compared one by one here");
  for (size_t p = 0; p < size; p += 32) {
    const __m256i x = load32(bytes, p, size);
    const __m256i escapes = _mm256_or_si256(_mm256_or_si256(is(x, '%'), is(x, '\\')),
                                            _mm256_or_si256(is(x, '&'), is(x, '\'')));
    if (_mm256_movemask_epi8(escapes) != 0) return p;
    // The line breaks a text ends with are left out, and read as a blank
    // only after a byte that begins a form, which asks for the pair of it
    // and a line break below.
    auto breaks = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(is(x, '\n'), is(x, '\r'))));
    if (body < p + 32) breaks &= body > p ? (uint32_t{1} << (body - p)) - 1 : 0;
    if (breaks != 0) return p;
    const __m256i low = _mm256_and_si256(x, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
    const __m256i classes = _mm256_and_si256(_mm256_shuffle_epi8(classLows, low), _mm256_shuffle_epi8(classHighs, high));
    const uint32_t base64 = ~outside(classes, _mm256_set1_epi8(kBase64Classes));
    const uint32_t hex = ~outside(classes, _mm256_set1_epi8(kHexClasses));
    const uint32_t stops = ~outside(_mm256_shuffle_epi8(stopLows, low), _mm256_shuffle_epi8(stopHighs, high));
    const uint32_t follows = ~outside(_mm256_shuffle_epi8(followLows, low), _mm256_shuffle_epi8(followHighs, high));
    // The bytes as they stand.
    for (uint32_t asking = stops & (follows >> 1 | 1u << 31); asking != 0; asking &= asking - 1) {
      const size_t at = p + static_cast<size_t>(std::countr_zero(asking));
      if (at + 1 >= size || !m.BeginPair(bytes[at], bytes[at + 1])) continue;
      if (m.quads.empty() || at + 4 > size || m.BeginQuad(bytes + at)) return p;
    }
    // The base64: three characters in a row.
    __m256i value = _mm256_add_epi8(x, _mm256_shuffle_epi8(offsets, high));
    value = _mm256_blendv_epi8(value, _mm256_set1_epi8(62), _mm256_or_si256(is(x, '+'), is(x, '-')));
    value = _mm256_blendv_epi8(value, _mm256_set1_epi8(63), is(x, '_'));
    _mm256_store_si256(reinterpret_cast<__m256i*>(base64Values.data() + 32),
                       _mm256_and_si256(value, _mm256_set1_epi8(0x3f)));
    const uint32_t triples = base64 & (base64 << 1 | base64Before >> 31) & (base64 << 2 | base64Before >> 30);
    for (uint32_t lanes = triples; lanes != 0;) {
      const auto k = static_cast<size_t>(std::countr_zero(lanes)) & ~size_t{7};
      const unsigned char* const at = base64Values.data() + 32 + k;
      const __m256i bits = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(widen(at - 2), 12),
                                                           _mm256_slli_epi32(widen(at - 1), 6)),
                                           widen(at));
      for (uint32_t hits = bitsOf(tripleWords, bits) & (triples >> k) & 0xff; hits != 0; hits &= hits - 1) {
        if (base64BeginsAt(m, bytes, size, p + k + static_cast<size_t>(std::countr_zero(hits)))) return p;
      }
      lanes &= ~(uint32_t{0xff} << k);
    }
    base64Values[30] = base64Values[62];
    base64Values[31] = base64Values[63];
    base64Before = base64;
    // The hex: four digits in a row, and those across blanks.
    const __m256i digit = _mm256_blendv_epi8(_mm256_sub_epi8(_mm256_or_si256(x, _mm256_set1_epi8(0x20)),
                                                             _mm256_set1_epi8('a' - 10)),
                                             _mm256_sub_epi8(x, _mm256_set1_epi8('0')),
                                             _mm256_cmpgt_epi8(_mm256_set1_epi8(':'), x));
    _mm256_store_si256(reinterpret_cast<__m256i*>(hexValues.data() + 32), _mm256_and_si256(digit, nibble));
    const uint32_t quads = hex & (hex << 1 | hexBefore >> 31) & (hex << 2 | hexBefore >> 30) &
                           (hex << 3 | hexBefore >> 29);
    for (uint32_t lanes = quads; lanes != 0;) {
      const auto k = static_cast<size_t>(std::countr_zero(lanes)) & ~size_t{7};
      const unsigned char* const at = hexValues.data() + 32 + k;
      const __m256i bits = _mm256_or_si256(
          _mm256_or_si256(_mm256_slli_epi32(widen(at - 3), 12), _mm256_slli_epi32(widen(at - 2), 8)),
          _mm256_or_si256(_mm256_slli_epi32(widen(at - 1), 4), widen(at)));
      if (bitsOf(pairWords, bits) & (quads >> k) & 0xff) return p;
      lanes &= ~(uint32_t{0xff} << k);
    }
    const uint32_t blanks = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(is(x, ' '), is(x, '\t'))));
    // Blanks after a digit and before a digit or more blanks (the next
    // bytes, after the last of the 32, are not known here).
    const uint32_t spans = blanks & (hex << 1 | hexBefore >> 31) & ((hex | blanks) >> 1 | 1u << 31);
    for (uint32_t asking = spans; asking != 0; asking &= asking - 1) {
      if (hexAcrossBlanks(m, bytes, size, p + static_cast<size_t>(std::countr_zero(asking)))) return p;
    }
    hexValues[29] = hexValues[61];
    hexValues[30] = hexValues[62];
    hexValues[31] = hexValues[63];
    hexBefore = hex;
  }
  return std::string_view::npos;
}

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

// The bytes before the place wideFormsFrom gives in which a form found may
// begin: the pair of bytes its base64 begins with takes bits of up to four
// characters, of a group that begins two before them; its hex, digits
// before those across blanks.
constexpr size_t kFormsBefore = 16;

// Where the search of text for the forms of m reads from, npos where no
// form is in it: where the processor reads 32 bytes at once, most texts are
// known to hold none, or none before a place, before the search reads
// them. From there the search reads as it reads a text that begins there.
size_t formsFrom(const HeldForms::Matchers& m, std::string_view text) {
#if defined(__x86_64__) && defined(__SSE2__)
  if (m.wide) {
    const size_t at = wideFormsFrom(m, text);
    if (at == std::string_view::npos) return at;
    return at > kFormsBefore ? at - kFormsBefore : 0;
  }
#endif
  return 0;
}

// Inline, as the search's blocks loop keeps the masks in registers; where
// the processor reads 32 bytes at once (kWide), the loop is one of its own.
template <bool kWide>
[[gnu::always_inline]] inline Block blockAt(const HeldForms::Matchers& m, const unsigned char* at) {
#if defined(__x86_64__) && defined(__SSE2__)
  if constexpr (kWide) return wideBlockAt(m, at);
#endif
  Block b;
#if defined(__SSE2__)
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
#else
  for (size_t k = 0; k < 64; ++k) {
    const uint32_t kind = m.plain[at[k]];
    const uint64_t bit = uint64_t{1} << k;
    if ((kind & 0x7f) != 0) b.base64 |= bit;
    if ((kind & kHexDigit) != 0) b.hex |= bit;
    if ((kind & kBreak) != 0) b.breaks |= bit;
    if ((kind & kBlank) != 0) b.blanks |= bit;
    if (kind == 0 || (kind & kBegins) != 0) b.stops |= bit;
  }
#endif
  return b;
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

// One search of a text for the forms of Matchers.
class Search {
 public:
  // With hits, the anchors found go there too (see Channel).
  Search(const HeldForms::Matchers& m, std::string_view text, std::vector<std::string>* hits = nullptr)
      : Search(m, text, hits, Rings{capacityFor(m.forms, text.size())}) {}

  void Run(SecretRuns& runs) {
    const auto& passed = m_.passed;
    Layout layout;
    for (size_t i = 0; i < text_.size();) {
      if (exact_.Idle() && !foldedLive_ && base64Chars_ == 0 && hexDigits_ == 0) {
        const size_t from = i;
        while (i < text_.size() && passed[byteAt(text_, i)]) ++i;
        if (i == text_.size()) break;
        if (i != from) {
          layout = Layout();
          padFrom_ = npos;
        }
      }
      if (idle()) {
        const size_t from = i;
        i = m_.fewGroupBegins ? passBlocks<true>(i, layout) : passBlocks<false>(i, layout);
        if (i == text_.size()) break;
        if (i != from) padFrom_ = base64Chars_ > 0 ? padFrom_ : npos;
      }
      const unsigned char c = byteAt(text_, i);
      if (!isLayout(c) && !beginsEscape(c)) {
        // Most of a text: a byte that is itself.
        layout = Layout();
        if (const int digit = hexValue(c); digit >= 0) {
          readHexDigit(digit, i, runs);
        } else if (hexDigits_ != 0) {
          endHex();
        }
        if (!exact_.Idle() || m_.begins[c]) exact_.Step(m_.forms, c, i, i + 1, runs);
        if (foldedLive_) stepFolded(c, i, i + 1, runs);
        if (const int value = base64Value(c); value >= 0) {
          readBase64Char(value, i, i + 1);
        } else {
          endBase64(c, i + 1);
        }
        ++i;
        continue;
      }
      const Decoded d = decodeAt(text_, i);
      for (size_t j = i; j < d.end; ++j) readHex(j, runs);
      for (size_t k = 0; k < d.count; ++k) {
        if (layout.LeavesOut(d, d.bytes[k])) {
          if (isLineBreak(d.bytes[k])) foldBreak(i, d.end, runs);
          continue;
        }
        exact_.Step(m_.forms, d.bytes[k], i, d.end, runs);
        if (foldedLive_) stepFolded(d.bytes[k], i, d.end, runs);
        readBase64(d.bytes[k], i, d.end);
      }
      if (d.escaped && mayEndInRawRun(i, d.end)) searchRawRun(i, d.end, runs);
      i = d.end;
    }
    endBase64();
    runs.insert(runs.end(), base64Runs_.begin(), base64Runs_.end());
  }

 private:
  static constexpr size_t npos = std::string_view::npos;

  // The size of the channels' rings.
  struct Rings {
    size_t capacity;
  };
  Search(const HeldForms::Matchers& m, std::string_view text, std::vector<std::string>* hits, Rings rings)
      : m_(m),
        blocks_(m.readsBlocks),
        hits_(hits),
        text_(text),
        exact_(rings.capacity, hits),
        folded_{Channel(rings.capacity, hits), Channel(rings.capacity, hits)},
        base64_{Channel(rings.capacity, hits), Channel(rings.capacity, hits), Channel(rings.capacity, hits),
                Channel(rings.capacity, hits)},
        hex_{Channel(rings.capacity, hits), Channel(rings.capacity, hits)} {}

  // Where an escape of the text ends inside a run of base64 characters, the
  // stream reads the escape's characters as another byte, and its run
  // misses them: an escape the text left unfinished ("%2", "%a", "\\u00a",
  // "\\xa") that the first characters of a value's base64 complete
  // ("%2cGEic3Mg...") takes those in. The run is searched as the text holds
  // it as well, from the escape's characters after its first byte to where
  // the run ends, where it is long enough to hold a form. An escape's first
  // byte is no base64 character, so the runs searched so apart from the
  // stream do not overlap. Past the escape's characters and the group of
  // four they begin, the run gives the bytes the stream's run gives at one
  // of its four places (the stream leaves out no character of the run
  // there): only a form that begins in those is the text's alone, so the
  // run is read as far as such a form reaches, and a text with an escape
  // in every line of a long run reads each character of it twice at most.
  // Whether the escape at [begin, end) may end inside such a run: where it
  // ends in a base64 character, one follows, and the byte at which the
  // shortest run that holds a form would end may be in the run.
  bool mayEndInRawRun(size_t begin, size_t end) const {
    const auto& values = m_.base64Values;
    if (end >= text_.size() || values[byteAt(text_, end - 1)] >= 64 || values[byteAt(text_, end)] >= 64) return false;
    const size_t last = begin + m_.base64Run;
    if (last <= end) return true;
    if (last >= text_.size()) return false;
    const unsigned char c = byteAt(text_, last);
    return values[c] < 64 || c == '=' || isLayout(c);
  }
  [[gnu::noinline]] void searchRawRun(size_t begin, size_t end, SecretRuns& runs) {
    const size_t size = text_.size();
    // A form's bytes are its characters as they stand, or three of every
    // four of them as base64: a form that begins before `end`, or in the
    // group after, ends within this many characters after it.
    const size_t reach = 2 * m_.forms.MaxLength() + 8;
    // The run goes on across line breaks and the indentation after them,
    // and ends with its padding; it is cut before a character past reach,
    // where no padding follows what is read.
    size_t last = end;
    size_t chars = 0;
    for (bool indent = false; last < size; ++last) {
      const unsigned char c = byteAt(text_, last);
      if (base64Value(c) >= 0) {
        if (chars++ == reach) break;
      } else if (c != '=' && !leavesOut(c, indent)) {
        break;
      }
    }
    const size_t from = begin + 1;
    if (last - from < m_.base64Run) return;
    SecretRuns found;
    Search(m_, text_.substr(from, last - from), hits_).Run(found);
    for (const auto& [runBegin, runEnd] : found) runs.emplace_back(from + runBegin, from + runEnd);
  }

  // Whether no form has begun in any stream.
  bool idle() const {
    for (const Channel& channel : base64_) {
      if (!channel.Idle()) return false;
    }
    return exact_.Idle() && !foldedLive_ && hex_[0].Idle() && hex_[1].Idle();
  }

  // A line break the stream leaves out, where an echo wrapped a value's
  // text at a blank (a word wrapper, YAML's folded scalars, a JSON "\n" in
  // place of the blank): the line breaks in a row, with the indentation
  // after them, read as that blank, and as nothing, since a wrapper may
  // break a value's word too and a value's own line break reads so. Each
  // reading in which a form goes on is read on both ways, the blank in a
  // reading of its own (exact_ reads every line break as nothing), as far
  // as there are readings for it: a value wrapped at a blank before its own
  // line break is found while another value's form goes on in exact_. The
  // readings that read a blank before go first: a form went on with it.
  void foldBreak(size_t begin, size_t end, SecretRuns& runs) {
    if (exact_.Idle() && !foldedLive_) return;
    const PatternMatcher::State blankFirst = m_.forms.Next(PatternMatcher::kStart, ' ');
    // A reading whose bytes end those another read finds nothing that one
    // does not find (and where), unless it may still read these line breaks
    // as a blank and the other may not: it reads no more, so that the
    // readings are left to those that may find more.
    for (size_t j = 0; j < kReadings; ++j) {
      for (size_t k = 0; k < kReadings && !reading(j).Idle(); ++k) {
        if (k == j || reading(k).Idle() || (blankRead(k) && !blankRead(j))) continue;
        if (m_.forms.Ends(reading(k).State(), reading(j).State(), kFewLinks)) reading(j).Reset();
      }
    }
    for (size_t n = 1; n <= kReadings; ++n) {
      const size_t k = n % kReadings;
      Channel& from = reading(k);
      if (from.Idle() || blankRead(k)) continue;
      // A blank that goes on with no form begun, only begins one (as it would
      // after any byte), is none of a value the bytes before it began; a
      // state another reading stands in is read there already.
      const PatternMatcher::State next = m_.forms.Next(from.State(), ' ');
      if (next == PatternMatcher::kStart || next == blankFirst) continue;
      bool read = false;
      for (size_t j = 0; j < kReadings; ++j) read = read || (!reading(j).Idle() && reading(j).State() == next);
      if (read) continue;
      // A reading that reads from others' rings reads no more bytes than
      // they do (see Channel::Fork): the one that reads the blank is one no
      // other reads from. That is from, where no form goes on in the
      // reading it forked from and from alone reads from that: that one
      // reads as from did (as nothing) from here. Else a reading in which
      // no form goes on and that no other reads from forks from from.
      const size_t base = indexOf(from.Before());
      if (base < kReadings && reading(base).Idle() && !needed(base, k) && !needed(k, kReadings)) {
        reading(base).Rejoin(from);
        if (base > 0) foldedBlank_[base - 1] = false;
        readBlank(k, begin, end, runs);
        continue;
      }
      for (size_t t = 1; t < kReadings; ++t) {
        if (t == k || !reading(t).Idle() || needed(t, kReadings)) continue;
        reading(t).Fork(from);
        readBlank(t, begin, end, runs);
        break;
      }
    }
    foldedLive_ = false;
    for (const Channel& folded : folded_) foldedLive_ = foldedLive_ || !folded.Idle();
  }
  // exact_, then folded_.
  static constexpr size_t kReadings = 3;
  // The failure links a reading's state is looked for among, in another's.
  static constexpr size_t kFewLinks = 8;
  Channel& reading(size_t k) { return k == 0 ? exact_ : folded_[k - 1]; }
  const Channel& reading(size_t k) const { return k == 0 ? exact_ : folded_[k - 1]; }
  size_t indexOf(const Channel* channel) const {
    size_t k = 0;
    while (k < kReadings && &reading(k) != channel) ++k;
    return k;
  }
  // Whether a reading in which a form goes on, other than reading `except`,
  // reads from reading k's ring, itself or through the ones it forked from.
  bool needed(size_t k, size_t except) const {
    for (size_t j = 0; j < kReadings; ++j) {
      if (j == k || j == except || reading(j).Idle()) continue;
      const Channel* at = reading(j).Before();
      for (size_t n = 0; at != nullptr && n < kReadings; ++n, at = at->Before()) {
        if (at == &reading(k)) return true;
      }
    }
    return false;
  }
  // Whether reading k read the line breaks since its last byte as a blank.
  bool blankRead(size_t k) const { return k > 0 && foldedBlank_[k - 1]; }
  void readBlank(size_t k, size_t begin, size_t end, SecretRuns& runs) {
    reading(k).Step(m_.forms, ' ', begin, end, runs);
    foldedBlank_[k - 1] = true;
  }
  void stepFolded(unsigned char byte, size_t begin, size_t end, SecretRuns& runs) {
    bool live = false;
    for (size_t k = 0; k < folded_.size(); ++k) {
      if (folded_[k].Idle()) continue;
      folded_[k].Step(m_.forms, byte, begin, end, runs);
      foldedBlank_[k] = false;
      live = live || !folded_[k].Idle();
    }
    foldedLive_ = live;
  }

  // passPlain, where most of a text is passed over 64 bytes at a time
  // (skipBlocks) and passPlain reads only around what may hold more. From
  // a place where no run of base64 characters or hex digits goes on and no
  // line break was read last, skipBlocks finds where passPlain must read;
  // passPlain reads from there to the first byte after it that ends both
  // runs, after which the runs are again those of a fresh text.
  template <bool kAskGroupBegins>
  size_t passBlocks(size_t i, Layout& layout) {
    const size_t size = text_.size();
    if (!blocks_) return passPlain<kAskGroupBegins>(i, layout, size);
    // Padding after a form found is its own.
    if (i == padFrom_ && text_[i] == '=') return i;
    for (;;) {
      size_t limit = size;
      if (i < plainUntil_) {
        // The blocks stopped soon after where they began: a text dense in
        // escapes or bytes that begin a form. A block read for a few bytes
        // costs more than reading them one at a time (and they are read
        // again from the mark before the stop), so for a while they are.
        limit = pastRuns(std::max(i, plainUntil_ - 1));
      } else if (base64Chars_ == 0 && hexDigits_ == 0 && !layout.indent && !layout.escaped) {
        const Skipped skipped = skipBlocks(i);
        soonStops_ = skipped.stops && skipped.at - i < kSoonBytes ? soonStops_ + 1 : 0;
        if (soonStops_ == kSoonStops) {
          plainUntil_ = skipped.at + kPlainBytes;
          soonStops_ = 0;
        }
        // Where passPlain would stop at once, it leaves the state as it is
        // (the padding that may follow a form found too).
        if (skipped.stops && skipped.at == i) return i;
        if (skipped.stops && settle(skipped.from, skipped.at, skipped.groupsRead)) {
          layout = Layout();
          return skipped.at;
        }
        if (skipped.from != i) {
          layout = Layout();
          padFrom_ = npos;
          i = skipped.from;
        }
        if (skipped.at < size) limit = pastRuns(skipped.at);
      } else {
        limit = pastRuns(i);
      }
      const size_t at = passPlain<kAskGroupBegins>(i, layout, limit);
      if (at < limit || limit == size) return at;
      i = at;
    }
  }

  static constexpr size_t kBlockBytes = 64;
  // Stops this soon after where the blocks began, so many in a row, make the
  // search read the next bytes one at a time, up to a byte that ends the
  // runs after this many (plainUntil_).
  static constexpr size_t kSoonBytes = 8;
  static constexpr size_t kSoonStops = 4;
  static constexpr size_t kPlainBytes = 256;

  // Where passPlain reads from (a place where the runs are those of a
  // fresh text), and the first place after it that may hold more than
  // counting finds; the text's size where there is none.
  struct Skipped {
    size_t from;
    size_t at;
    // Whether the slow path reads at `at` (an escape, a byte that may begin
    // a form, a group that may give one), where passPlain stops; then
    // whether the groups of the run of base64 characters going on there
    // were read up to it.
    bool stops = false;
    bool groupsRead = false;
  };

  // Where the blocks stop at `at` for the slow path, sets the state
  // passPlain leaves where it stops there, from a fresh state at from,
  // without reading the bytes between again: where no line break stands
  // between them, and the runs going on at `at` ask for nothing before it
  // (a group of the run of base64 characters, unless they were read, a pair
  // of its hex digits: passPlain would stop there). False where passPlain
  // has to read them.
  bool settle(size_t from, size_t at, bool groupsRead) {
    const auto& kinds = m_.plain;
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
    for (size_t k = from; k < at; ++k) {
      if (kinds[bytes[k]] & kBreak) return false;
    }
    size_t first = at;
    while (first > from && (kinds[bytes[first - 1]] & 0x7f)) --first;
    const size_t chars = at - first;
    // The hex digits, the last first, across blanks.
    constexpr size_t kMostDigits = 64;
    std::array<size_t, kMostDigits> digitAt;
    size_t digits = 0;
    for (size_t k = at; k > from; --k) {
      const uint32_t kind = kinds[bytes[k - 1]];
      if (kind & kBlank) continue;
      if (!(kind & kHexDigit)) break;
      if (digits == kMostDigits || digits + 1 >= m_.hexRun) return false;
      digitAt[digits++] = k - 1;
    }
    const auto value = [&](size_t k) { return (kinds[bytes[k]] & 0x7f) - 1; };
    const auto digit = [&](size_t k) { return (kinds[bytes[k]] >> 8 & 0x1f) - 1; };
    if (!groupsRead) {
      uint64_t window = 0;
      for (size_t k = first; k < at; ++k) {
        window = window << 6 | value(k);
        if (k - first >= 3 && beginsInGroup(window & kWindowMask, k - first)) return false;
      }
    }
    uint32_t digitsWindow = 0;
    for (size_t n = digits; n-- > 0;) {
      digitsWindow = digitsWindow << 4 | digit(digitAt[n]);
      if (digits - 1 - n >= 3 && m_.BeginPair(digitsWindow >> 8 & 0xff, digitsWindow & 0xff)) return false;
    }
    uint64_t window = 0;
    for (size_t k = at - std::min(chars, size_t{6}); k < at; ++k) window = window << 6 | value(k);
    for (size_t n = 1; n <= std::min(chars, size_t{4}); ++n) {
      chars_[(chars - n) & 7] = {static_cast<uint32_t>(value(at - n)), at - n, at - n + 1};
    }
    for (size_t n = 1; n <= std::min(digits, size_t{3}); ++n) hexAt_[(digits - n) & 3] = digitAt[n - 1];
    base64Window_ = window & kWindowMask;
    hexWindow_ = digitsWindow & 0xffff;
    base64Chars_ = chars;
    hexDigits_ = digits;
    padFrom_ = chars > 0 ? at : npos;
    return true;
  }

  // A run of base64 characters read so far: where it begins, the bits of
  // its last characters and how many were read.
  struct LongRun {
    size_t from = npos;
    // The values of its last three characters, how many it has, where it
    // goes on, and whether the bytes before there are a line break or
    // blanks that indent the line after one.
    uint32_t triple = 0;
    size_t chars = 0;
    size_t next = npos;
    bool indent = false;
    // Groups still to be asked for, after three characters whose bits may
    // give a pair a form begins with.
    unsigned asked = 0;
    // The character whose group gives one, where one does.
    size_t hit = npos;
  };

  // From i on, where the runs are those of a fresh text, reads 64 bytes at
  // a time, as passPlain counts them (see there): a run of base64
  // characters runs on across line breaks and the blanks that indent the
  // line after one, a run of hex digits across blanks and line breaks. A
  // block holds more than counting finds where it holds an escape, a byte
  // that begins a form with the byte after it, or a run of base64
  // characters or hex digits long enough for the shortest form in which
  // the bytes they give may begin one (readRun, readHex); those runs are
  // read as they come, and go on from block to block.
  Skipped skipBlocks(size_t i) const {
#if defined(__x86_64__) && defined(__SSE2__)
    if (m_.wide) return skipWideBlocks(i);
#endif
    return skipBlocksOf<false>(i);
  }
#if defined(__x86_64__) && defined(__SSE2__)
  // The same, where every step the blocks take is one of the processor's
  // that reads 32 bytes at once: the steps are inlined, and what they ask
  // of the registers is set once for the whole loop.
  [[gnu::target("avx2"), gnu::flatten]] Skipped skipWideBlocks(size_t i) const { return skipBlocksOf<true>(i); }
#endif
  template <bool kWide>
  [[gnu::always_inline]] Skipped skipBlocksOf(size_t i) const {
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
        b = blockAt<kWide>(m_, bytes + p);
      } else {
        // The last bytes, in a block of their own: those after the text
        // end both runs.
        std::array<unsigned char, kBlockBytes> last;
        last.fill('.');
        std::memcpy(last.data(), bytes + p, size - p);
        b = blockAt<kWide>(m_, last.data());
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
            (kinds[bytes[k]] == 0 || mayBeginAt(bytes, k, size))) {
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
          while (from < at && !(kinds[bytes[from]] & kHexDigit)) ++from;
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
          while (from < limit && !(kinds[bytes[from]] & 0x7f)) ++from;
          if (from >= limit) break;
          run = LongRun{from};
        }
        const size_t end = readRun<kWide>(run, limit);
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

  // A run of hex digits read so far: where it begins and goes on, the
  // last four digits and how many it has.
  struct LongHex {
    size_t from = npos;
    size_t next = npos;
    uint32_t window = 0;
    size_t digits = 0;
  };

  // Reads on the run of hex digits up to limit, across blanks and line
  // breaks, as passPlain reads a long one: where a pair of the bytes they
  // give begins a form, returns npos; else where the run ends, or limit.
  size_t readHex(LongHex& run, size_t limit) const {
    const auto& kinds = m_.plain;
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
    size_t i = run.next != npos ? run.next : run.from;
    uint32_t window = run.window;
    size_t digits = run.digits;
    for (; i < limit; ++i) {
      const uint32_t kind = kinds[bytes[i]];
      const uint32_t digit = kind >> 8 & 0x1f;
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

  // Reads on the run of base64 characters up to limit, as passPlain reads a
  // long one: where a group gives a pair of bytes a form begins with,
  // returns npos (run.hit is its last character); else where the run
  // ends, or limit. The bytes that begin a form, and the hex digits, the
  // blocks ask for.
  template <bool kWide>
  size_t readRun(LongRun& run, size_t limit) const {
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

  // The bits of the last six characters of the run of base64 characters
  // from `from` to last, past the line breaks and indentation between them
  // (the first ones zero where it has fewer).
  uint64_t windowAt(size_t from, size_t last) const {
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

  // Whether a form may begin with the byte at i, one that begins some, as
  // the stream reads on from it (the text ending at size): where the byte
  // after it is an escape or a line break, or the bytes from it on, which
  // the stream reads as they stand, begin a form.
  bool mayBeginAt(const unsigned char* bytes, size_t i, size_t size) const {
    if (i + 1 >= size) return true;
    const uint32_t next = m_.plain[bytes[i + 1]];
    if (next == 0 || (next & kBreak)) return true;
    if (!m_.BeginPair(bytes[i], bytes[i + 1])) return false;
    if (m_.quads.empty() || i + 4 > size) return true;
    const uint32_t third = m_.plain[bytes[i + 2]];
    const uint32_t fourth = m_.plain[bytes[i + 3]];
    if (third == 0 || fourth == 0 || ((third | fourth) & kBreak)) return true;
    return m_.BeginQuad(bytes + i);
  }

  // Past the first byte from at on that ends both runs. A long run is
  // passed in many steps (at every byte the slow path reads in it), so the
  // end found is kept: no byte before it ends the runs, and it stands for
  // every place from the one it was asked for up to it.
  size_t pastRuns(size_t at) {
    if (at >= runsFrom_ && at < runsEnd_) return runsEnd_;
    const auto& kinds = m_.plain;
    const size_t from = at;
    while (at < text_.size() && kinds[byteAt(text_, at)] != kPlain) ++at;
    runsFrom_ = from;
    runsEnd_ = std::min(at + 1, text_.size());
    return runsEnd_;
  }

  // Where no form has begun in any stream, passes from i over the bytes
  // that are themselves and begin none: neither as they stand, nor in the
  // bytes the base64 and the hex they end give. A form begins with two
  // bytes (none is shorter), so a byte begins one only with the byte after
  // it; the base64 a group gives is read from the last byte of the group
  // before it on. Most of a text is read here, with the streams' state in
  // registers.
  // Out of line, so that the streams' state in its loop keeps to
  // registers.
  // It reads the text up to limit only, as if it ended there.
  template <bool kAskGroupBegins>
  [[gnu::noinline]] size_t passPlain(size_t i, Layout& layout, size_t limit) {
    const auto& kinds = m_.plain;
    const auto& groups = m_.groupBegins;
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
    const size_t size = limit;
    const size_t from = i;
    uint64_t window = base64Window_;
    uint32_t digitsWindow = hexWindow_;
    size_t chars = base64Chars_;
    size_t digits = hexDigits_;
    bool indent = layout.indent;
    bool escaped = layout.escaped;
    // groupBegins of the characters read, three bits each, the latest
    // lowest; those read before this pass are not known, so the first
    // groups are asked for whole.
    uint32_t seen = ~uint32_t{0};
    // The bits that say a group's first byte (its first two characters),
    // its second byte (its second and third) or the last byte of the group
    // before (the two characters before it) begins a form: a form begins in
    // the group only where one does.
    constexpr uint32_t kGroupMask = 1u << 6 | 1u << 4 | 1u << 14;
    // Padding after a form found is its own.
    if (i < size && i == padFrom_ && text_[i] == '=') return i;
    const size_t base64Run = m_.base64Run;
    const size_t hexRun = m_.hexRun;
    for (;;) {
      // While the runs of base64 characters and hex digits are too short to
      // hold a form, they are only counted. A run that grows long enough,
      // or that the slow path goes on reading, is read again from where the
      // last of them began, with its groups decoded; so is a byte the slow
      // path reads, as it reads on from the state before it. A run that ends
      // short held no form.
      if constexpr (kAskGroupBegins) {
        size_t mark = i;
        const uint64_t markWindow = window;
        const uint32_t markDigitsWindow = digitsWindow;
        size_t markChars = chars;
        size_t markDigits = digits;
        bool markIndent = indent;
        bool markEscaped = escaped;
        for (; i < size; ++i) {
          uint32_t kind = kinds[bytes[i]];
          if (kind & kCounted) {
            // A run of base64 characters in which no form begins: where
            // it, and the hex digits it goes on or ends with, are too short
            // to hold one, it is counted. A run of hex digits inside it is no
            // longer than it, and hexRun is no shorter than base64Run:
            // only digits that go on from before can grow that long.
            // Counted up to the length that holds a form only: a long run
            // is read from the mark all the same, and counting the rest of
            // it at every stop would read it again and again.
            const size_t letters = i;
            const size_t end = chars >= base64Run ? i : std::min(size, i + (base64Run - chars));
            i = pastLetters(bytes, i, end, size);
            const size_t run = i - letters;
            // Where it grows long enough, it is read again from the mark
            // (i is left before the end of the text).
            if (chars + run >= base64Run) {
              i = letters;
              break;
            }
            chars += run;
            indent = escaped = false;
            kind = i < size ? kinds[bytes[i]] : 0;
            // An ordinary byte after the run ends the run of digits too;
            // a blank or a line break between those of a hex dump, a byte
            // that begins a form or an escape, and the end of the text ask
            // for the digits the run ends with. Digits that go on from
            // before must not have grown long enough to hold one.
            if (digits != 0 || kind != kPlain) {
              const size_t last = lastHexLetters(kinds, bytes, letters, i);
              if (digits != 0) {
                size_t first = last == run ? run : 0;
                while (first < run && (kinds[bytes[letters + first]] & kHexDigit)) ++first;
                if (digits + first >= hexRun) {
                  i = letters;
                  break;
                }
              }
              digits = last == run ? digits + run : last;
            }
            if (i == size) break;
          }
          if (kind == kPlain) {
            // Most other bytes of a text end both runs.
            indent = escaped = false;
            chars = digits = 0;
            mark = i + 1;
            markChars = markDigits = 0;
            markIndent = markEscaped = false;
            continue;
          }
          if (kind == 0) break;
          if (kind & (kBreak | kBlank | kBegins)) {
            if (kind & kBreak) {
              escaped = indent && escaped;
              indent = true;
              continue;
            }
            if ((kind & kBlank) && indent) continue;
            if (kind & kBegins) {
              if (mayBeginAt(bytes, i, size)) break;
            }
          }
          indent = escaped = false;
          chars = (kind & 0x7f) != 0 ? chars + 1 : 0;
          if (!(kind & kBlank)) digits = (kind >> 8 & 0x1f) != 0 ? digits + 1 : 0;
          if (chars >= base64Run || digits >= hexRun) break;
          if (chars == 0 && digits == 0) {
            mark = i + 1;
            markChars = markDigits = 0;
            markIndent = markEscaped = false;
          }
        }
        if (i == size) break;
        i = mark;
        window = markWindow;
        digitsWindow = markDigitsWindow;
        chars = markChars;
        digits = markDigits;
        indent = markIndent;
        escaped = markEscaped;
        // Groups read before are not known here.
        seen = ~uint32_t{0};
      }
      bool counting = false;
      for (; i < size; ++i) {
        const unsigned char c = bytes[i];
        const uint32_t kind = kinds[c];
        // Where many values are held, few characters begin none.
        if (kAskGroupBegins && (kind & (kLetter | kHexLetter))) {
          // The same as below for a base64 character that begins no form.
          const uint64_t moved = window << 6 | ((kind & 0x7f) - 1);
          seen = seen << 3 | groups[moved & 0xfff];
          if ((seen & kGroupMask) && chars >= 3 && beginsInGroup(moved & kWindowMask, chars)) break;
          if (kind & kHexLetter) {
            const uint32_t movedDigits = digitsWindow << 4 | ((kind >> 8 & 0x1f) - 1);
            if (digits >= 3 && m_.BeginPair(movedDigits >> 8, movedDigits)) break;
            digitsWindow = movedDigits;
            ++digits;
          } else {
            digits = 0;
          }
          indent = escaped = false;
          window = moved;
          ++chars;
          continue;
        }
        if (kind == 0) break;
        if (kind & (kBreak | kBlank | kBegins)) {
          // Line breaks and indentation are left out: encoded texts run on
          // across them.
          if (kind & kBreak) {
            escaped = indent && escaped;
            indent = true;
            continue;
          }
          if ((kind & kBlank) && indent) continue;
          if (kind & kBegins) {
            // The byte the stream reads next, where it is one to read here.
            if (mayBeginAt(bytes, i, size)) break;
          }
        }
        const uint32_t value = kind & 0x7f;
        uint64_t moved = window;
        if (value != 0) {
          moved = window << 6 | (value - 1);
          if constexpr (kAskGroupBegins) {
            seen = seen << 3 | groups[moved & 0xfff];
            if ((seen & kGroupMask) && chars >= 3 && beginsInGroup(moved & kWindowMask, chars)) break;
          } else {
            if (chars >= 3 && beginsInGroup(moved & kWindowMask, chars)) break;
          }
        }
        const uint32_t digit = kind >> 8 & 0x1f;
        uint32_t movedDigits = digitsWindow;
        if (digit != 0) {
          movedDigits = digitsWindow << 4 | (digit - 1);
          if (digits >= 3 && m_.BeginPair(movedDigits >> 8, movedDigits)) break;
        }
        indent = escaped = false;
        window = moved;
        chars = value != 0 ? chars + 1 : 0;
        // Blanks stand between the bytes of a hex dump.
        if (!(kind & kBlank)) {
          digitsWindow = movedDigits;
          digits = digit != 0 ? digits + 1 : 0;
        }
        // Both runs ended: the next are counted again.
        if (kAskGroupBegins && chars == 0 && digits == 0) {
          ++i;
          counting = true;
          break;
        }
      }
      if (!counting) break;
    }
    layout.indent = indent;
    layout.escaped = escaped;
    window &= kWindowMask;
    digitsWindow &= 0xffff;
    if (i == from) return i;
    // The slow path reads the last characters and digits from their rings.
    size_t foundChars = 0;
    size_t foundDigits = 0;
    const size_t wantChars = std::min(chars, size_t{4});
    const size_t wantDigits = std::min(digits, size_t{3});
    for (size_t at = i; at > from && (foundChars < wantChars || foundDigits < wantDigits);) {
      --at;
      const uint32_t kind = kinds[byteAt(text_, at)];
      // Blanks in the run are indentation: any other ends it.
      if (kind & (kBreak | kBlank)) continue;
      if (foundChars < wantChars) {
        ++foundChars;
        chars_[(chars - foundChars) & 7] = {static_cast<uint32_t>((kind & 0x7f) - 1), at, at + 1};
      }
      if (foundDigits < wantDigits) hexAt_[(digits - ++foundDigits) & 3] = at;
    }
    base64Window_ = window;
    hexWindow_ = digitsWindow;
    base64Chars_ = chars;
    hexDigits_ = digits;
    padFrom_ = chars > 0 ? chars_[(chars - 1) & 7].end : npos;
    return i;
  }

  // Where the run of base64 characters from i on ends that the search
  // only counts, or end: those that begin no form, and those that begin one
  // where the byte after it (the text ending at size) neither goes on with
  // it nor is one to read byte by byte. A run is counted up to the length
  // that holds a form only (see passPlain), so it is read a byte a step.
  size_t pastLetters(const unsigned char* bytes, size_t i, size_t end, size_t size) const {
    const auto& kinds = m_.plain;
    for (;;) {
      while (i < end && (kinds[bytes[i]] & kCounted)) ++i;
      if (i >= end || i + 1 >= size) return i;
      const uint32_t kind = kinds[bytes[i]];
      if (!(kind & kBegins) || (kind & 0x7f) == 0) return i;
      if (mayBeginAt(bytes, i, size)) return i;
      ++i;
    }
  }

  // Whether the group the window's last four characters make (the run's
  // characters chars - 3 ... chars) gives two bytes in a row that begin a
  // form, with the last byte of the group before it too.
  [[gnu::always_inline]] bool beginsInGroup(uint64_t window, size_t chars) const {
    const auto b0 = static_cast<unsigned char>(window >> 16 & 0xff);
    const auto b1 = static_cast<unsigned char>(window >> 8 & 0xff);
    const auto b2 = static_cast<unsigned char>(window & 0xff);
    const auto before = static_cast<unsigned char>(window >> 24 & 0xff);
    // A pair begins a form only where its first byte does.
    if (!(m_.begins[b0] || m_.begins[b1] || m_.begins[before])) return false;
    return m_.BeginPair(b0, b1) || m_.BeginPair(b1, b2) || (chars >= 7 && m_.BeginPair(before, b0));
  }

  // The hex of the text is read from each of the two places a pair of
  // digits can start at in a run of them: each digit ends a pair of one.
  void readHex(size_t at, SecretRuns& runs) {
    const unsigned char c = byteAt(text_, at);
    // Blanks stand between the bytes of a dump, line breaks where it wraps.
    if (isLayout(c)) return;
    if (const int digit = hexValue(c); digit >= 0) {
      readHexDigit(digit, at, runs);
    } else if (hexDigits_ != 0) {
      endHex();
    }
  }

  void endHex() {
    hexDigits_ = 0;
    for (Channel& channel : hex_) channel.Reset();
  }

  void readHexDigit(int digit, size_t at, SecretRuns& runs) {
    hexAt_[hexDigits_ & 3] = at;
    hexWindow_ = (hexWindow_ << 4 | static_cast<uint32_t>(digit)) & 0xffff;
    if (hexDigits_ >= 1) {
      Channel& channel = hex_[(hexDigits_ - 1) & 1];
      const auto byte = static_cast<unsigned char>(hexWindow_ & 0xff);
      const size_t begin = hexAt_[(hexDigits_ - 1) & 3];
      if (!channel.Idle()) {
        channel.Decoded(m_.forms, byte, begin, at + 1, runs);
      } else if (hexDigits_ >= 3 && m_.BeginPair(hexWindow_ >> 8, byte)) {
        // A form begins with the pair before.
        channel.Decoded(m_.forms, static_cast<unsigned char>(hexWindow_ >> 8), hexAt_[(hexDigits_ - 3) & 3],
                        hexAt_[(hexDigits_ - 2) & 3] + 1, runs);
        channel.Decoded(m_.forms, byte, begin, at + 1, runs);
      }
    }
    ++hexDigits_;
  }

  // The base64 of the stream is read from each of the four places a group
  // of four characters can start at in a run of them: each character ends
  // a group of one.
  void readBase64(unsigned char c, size_t begin, size_t end) {
    if (const int value = base64Value(c); value >= 0) {
      readBase64Char(value, begin, end);
    } else {
      endBase64(c, end);
    }
  }

  // A byte other than a base64 character, which ends at end, ends the run.
  void endBase64(unsigned char c, size_t end) {
    endBase64();
    // The padding of a text that ends with a form is its own.
    if (c == '=' && padFrom_ != npos) {
      for (auto run = base64Runs_.rbegin(); run != base64Runs_.rend() && run->second >= padFrom_; ++run) {
        if (run->second == padFrom_) run->second = end;
      }
      padFrom_ = end;
    } else {
      padFrom_ = npos;
    }
  }

  void readBase64Char(int value, size_t begin, size_t end) {
    chars_[base64Chars_ & 7] = {static_cast<uint32_t>(value), begin, end};
    base64Window_ = (base64Window_ << 6 | static_cast<uint32_t>(value)) & kWindowMask;
    if (base64Chars_ >= 3) {
      const size_t first = base64Chars_ - 3;
      Channel& channel = base64_[first & 3];
      if (!channel.Idle()) {
        readGroup(first, 4);
      } else if (beginsInGroup(base64Window_, base64Chars_)) {
        // A form may begin with the last byte of the group before.
        if (base64Chars_ >= 7) {
          const Digit& last = chars_[(first - 1) & 7];
          channel.Decoded(m_.forms, static_cast<unsigned char>(base64Window_ >> 24 & 0xff), last.begin, last.end,
                          base64Runs_);
        }
        readGroup(first, 4);
      }
    }
    ++base64Chars_;
    padFrom_ = end;
  }

  // The bytes of the group of `have` characters from the run's character
  // first on. A byte begins with the first character all of whose bits are
  // its own (or a later byte's) and ends with the last such, or with the
  // character after it where the rest of that one's bits are zero, as where
  // the encoded text ended with the byte.
  void readGroup(size_t first, size_t have) {
    Channel& channel = base64_[first & 3];
    const auto at = [&](size_t k) -> const Digit& { return chars_[(first + k) & 7]; };
    uint32_t bits = 0;
    for (size_t k = 0; k < have; ++k) bits = bits << 6 | at(k).value;
    bits <<= 6 * (4 - have);
    const auto read = [&](uint32_t byte, size_t from, size_t to) {
      channel.Decoded(m_.forms, static_cast<unsigned char>(byte & 0xff), at(from).begin, at(to).end, base64Runs_);
    };
    if (have >= 2) read(bits >> 16, 0, (at(1).value & 0xf) == 0 ? 1 : 0);
    if (have >= 3) read(bits >> 8, 2, (at(2).value & 0x3) == 0 ? 2 : 1);
    if (have == 4) read(bits, 3, 3);
  }

  // The run of base64 ends: a group it ends in the middle of gives its last
  // bytes, where a form has begun (those bytes are too few to begin one).
  void endBase64() {
    if (base64Chars_ == 0) return;
    for (size_t phase = 0; phase < 4 && phase < base64Chars_; ++phase) {
      const size_t have = (base64Chars_ - phase) % 4;
      if (have >= 2 && !base64_[(base64Chars_ - have) & 3].Idle()) readGroup(base64Chars_ - have, have);
    }
    for (Channel& channel : base64_) channel.Reset();
    base64Chars_ = 0;
  }

  const HeldForms::Matchers& m_;
  const bool blocks_;
  std::vector<std::string>* const hits_;
  std::string_view text_;
  Channel exact_;
  // The stream read with some line breaks as blanks (see foldBreak), in
  // two readings, each idle while no form goes on in it, and whether it
  // read the line breaks in a row since its last byte as one.
  std::array<Channel, 2> folded_;
  std::array<bool, 2> foldedBlank_{};
  bool foldedLive_ = false;  // whether a form may go on in one of folded_
  std::array<Channel, 4> base64_;  // by the place of the group in the run, modulo four
  std::array<Channel, 2> hex_;
  std::array<Digit, 8> chars_{};  // the run's last base64 characters
  size_t base64Chars_ = 0;        // base64 characters of the run read
  uint64_t base64Window_ = 0;     // the bits of the last six of them
  std::array<size_t, 4> hexAt_{};  // where the run's last hex digits stand
  uint32_t hexWindow_ = 0;         // the last four of them
  size_t hexDigits_ = 0;  // hex digits of the run read
  // Where the last base64 character or padding ends, while padding may
  // follow.
  size_t padFrom_ = npos;
  // The places pastRuns last read: from runsFrom_ on, the runs end at
  // runsEnd_.
  size_t runsFrom_ = 0;
  size_t runsEnd_ = 0;
  size_t plainUntil_ = 0;
  size_t soonStops_ = 0;  // the blocks' stops in a row soon after where they began
  SecretRuns base64Runs_;
};

// Adds to runs the forms of m that text holds, searched from where one may
// be (formsFrom).
void searchFrom(const HeldForms::Matchers& m, std::string_view text, std::vector<std::string>* hits, SecretRuns& runs) {
  const size_t from = formsFrom(m, text);
  if (from == std::string_view::npos) return;
  const size_t before = runs.size();
  Search(m, text.substr(from), hits).Run(runs);
  for (size_t k = before; k < runs.size(); ++k) {
    runs[k].first += from;
    runs[k].second += from;
  }
}

constexpr size_t kKeyBytes = 8;
// Every value held has as many bytes.
static_assert(kKeyBytes <= SecretRegistry::kMinBytes);
constexpr unsigned kFilterBits = 16;

uint64_t keyAt(const char* bytes) {
  uint64_t key = 0;
  std::memcpy(&key, bytes, kKeyBytes);
  return key;
}

size_t filterBit(uint64_t key) { return static_cast<size_t>((key * 0x9e3779b97f4a7c15) >> (64 - kFilterBits)); }

// Where value ends when it stands in text from at on, or 0; a value that
// wraps may have line breaks, and the blanks that indent the line after
// one, between its characters.
size_t wholeEndAt(std::string_view text, size_t at, std::string_view value, bool wraps) {
  if (!wraps) return text.substr(at, value.size()) == value ? at + value.size() : 0;
  size_t i = at;
  for (const char c : value) {
    if (i < text.size() && isLineBreak(byteAt(text, i))) {
      while (i < text.size() && isLineBreak(byteAt(text, i))) ++i;
      while (i < text.size() && isBlank(byteAt(text, i))) ++i;
    }
    if (i >= text.size() || text[i] != c) return 0;
    ++i;
  }
  return i;
}

// runs in order, with those that overlap or touch merged.
void normalise(SecretRuns& runs) {
  std::sort(runs.begin(), runs.end());
  size_t kept = 0;
  for (const auto& [begin, end] : runs) {
    if (kept > 0 && begin <= runs[kept - 1].second) {
      runs[kept - 1].second = std::max(runs[kept - 1].second, end);
    } else {
      runs[kept++] = {begin, end};
    }
  }
  runs.resize(kept);
}

}  // namespace

void HeldForms::Matchers::Whole::Add(std::string value, bool wrapped) {
  if (filter.empty()) filter.resize((size_t{1} << kFilterBits) / 64);
  const uint64_t key = keyAt(value.data());
  const size_t bit = filterBit(key);
  filter[bit >> 6] |= uint64_t{1} << (bit & 63);
  byKey.emplace(key, static_cast<uint32_t>(values.size()));
  values.push_back(std::move(value));
  wraps.push_back(wrapped);
}

void HeldForms::Matchers::Whole::Find(std::string_view text, SecretRuns& runs) const {
  if (values.empty() || text.size() < kKeyBytes) return;
  const uint64_t* const bits = filter.data();
  for (size_t at = 0; at + kKeyBytes <= text.size(); ++at) {
    const uint64_t key = keyAt(text.data() + at);
    const size_t bit = filterBit(key);
    if (!((bits[bit >> 6] >> (bit & 63)) & 1)) continue;
    const auto [first, last] = byKey.equal_range(key);
    for (auto it = first; it != last; ++it) {
      if (const size_t end = wholeEndAt(text, at, values[it->second], wraps[it->second])) runs.emplace_back(at, end);
    }
  }
}

HeldForms::Matchers::Anchored::Key HeldForms::Matchers::Anchored::KeyOf(std::string_view anchor) {
  static_assert(kAnchorBytes <= sizeof(Key));
  Key key = 0;
  for (size_t k = 0; k < sizeof(Key); ++k) key = key << 8 | (k < anchor.size() ? byteAt(anchor, k) : 0);
  return key;
}

void HeldForms::Matchers::Anchored::Find(std::string_view text, const std::vector<std::string>& hits,
                                         SecretRuns& runs) const {
  if (hits.empty()) return;
  // The values whose anchor stands in the text, each once.
  std::vector<uint32_t> named;
  for (const std::string& hit : hits) {
    const auto [from, to] = byKey.equal_range(KeyOf(hit));
    for (auto at = from; at != to; ++at) named.push_back(at->second);
  }
  std::sort(named.begin(), named.end());
  named.erase(std::unique(named.begin(), named.end()), named.end());
  PatternMatcher::Patterns forms;
  for (const uint32_t i : named) internal::addForms(values[i], forms);
  const Matchers theirs(std::move(forms));
  if (theirs.forms.MaxLength() > 0) Search(theirs, text).Run(runs);
}

HeldForms::Matchers::Matchers(PatternMatcher::Patterns made) : patterns(std::move(made)), forms(patterns) {
  // An automaton of no form is never searched (see HeldForms::Find).
  if (forms.MaxLength() == 0) return;
  size_t shortest = std::numeric_limits<size_t>::max() / 8;
  for (size_t i = 0; i < patterns.size(); ++i) shortest = std::min(shortest, patterns[i].size());
  if (shortest >= 4) {
    sizeQuads(patterns.size());
    for (size_t i = 0; i < patterns.size(); ++i) holdQuad(patterns[i]);
  }
  derive(shortest);
}

HeldForms::Matchers::Matchers(Growing) : forms(PatternMatcher::Growing(kAnchorBytes)) {
  static_assert(kAnchorBytes >= 4);
  sizeQuads(0);
}

void HeldForms::Matchers::sizeQuads(size_t count) {
  uint32_t bits = kFewestQuadBits;
  while (bits < kMostQuadBits && (size_t{1} << bits) < kQuadSpread * count) ++bits;
  quadShift = 32 - bits;
  quadsHeld = 0;
  quads.assign((size_t{1} << bits) / 64, 0);
}

void HeldForms::Matchers::holdQuad(std::string_view form) {
  const uint32_t bit = QuadBit(reinterpret_cast<const unsigned char*>(form.data()));
  quads[bit >> 6] |= uint64_t{1} << (bit & 63);
  ++quadsHeld;
}

namespace {

// The anchor of key (see Anchored::KeyOf), into bytes.
std::string_view anchorOf(uint64_t key, char (&bytes)[kAnchorBytes]) {
  for (size_t k = 0; k < kAnchorBytes; ++k) bytes[k] = static_cast<char>(key >> (8 * (sizeof(key) - 1 - k)));
  return {bytes, kAnchorBytes};
}

}  // namespace

void HeldForms::Matchers::AddAnchored(std::span<const std::pair<std::string_view, uint64_t>> values) {
  char bytes[kAnchorBytes];
  // Where the quads would outgrow their table, it doubles at least and
  // takes every anchor again: a cost of the anchors held that each doubling
  // pays once, so that an anchor costs the same however many came before.
  const size_t coming = quadsHeld + values.size();
  if ((size_t{1} << (32 - quadShift)) < kQuadSpread * coming && 32 - quadShift < kMostQuadBits) {
    sizeQuads(2 * coming);
    // The values of one anchor stand together in byKey: each anchor is
    // held (and counted in quadsHeld) once, as when it came.
    const Anchored::Key* last = nullptr;
    for (const auto& [key, index] : anchored.byKey) {
      if (last == nullptr || *last != key) holdQuad(anchorOf(key, bytes));
      last = &key;
    }
  }
  bool newPairs = false;
  for (const auto& [value, key] : values) {
    const bool fresh = !anchored.byKey.contains(key);
    anchored.byKey.emplace(key, static_cast<uint32_t>(anchored.values.size()));
    anchored.values.push_back(value);
    if (!fresh) continue;
    const std::string_view anchor = anchorOf(key, bytes);
    forms.AddTag(anchor);
    holdQuad(anchor);
    newPairs = newPairs || !BeginPair(byteAt(anchor, 0), byteAt(anchor, 1));
  }
  // The tables are worked out from the bytes and pairs of bytes the anchors
  // begin with alone (as many as there are pairs of bytes at most): where
  // the batch's anchors begin with none that others do not, they stand.
  if (!newPairs) return;
  Matchers next(std::move(*this), kAnchorBytes);
  *this = std::move(next);
}

HeldForms::Matchers::Matchers(Matchers&& from, size_t shortest)
    : patterns(std::move(from.patterns)),
      forms(std::move(from.forms)),
      whole(std::move(from.whole)),
      anchored(std::move(from.anchored)),
      quads(std::move(from.quads)),
      quadShift(from.quadShift),
      quadsHeld(from.quadsHeld) {
  derive(shortest);
}

void HeldForms::Matchers::derive(size_t shortest) {
  const auto mark = [&](uint32_t first, uint32_t second) {
    const uint32_t bit = first << 8 | second;
    pairs[bit >> 6] |= uint64_t{1} << (bit & 63);
  };
  forms.ForEachPair([&](unsigned char first, unsigned char second) { mark(first, second); });
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    begins[b] = forms.Next(PatternMatcher::kStart, b) != PatternMatcher::kStart;
    if (!beginsEscape(b)) {
      const int kind = isLineBreak(b) ? kBreak : isBlank(b) ? kBlank : kPlain;
      plain[b] = static_cast<uint32_t>(kind | (hexValue(b) + 1) << 8 | (base64Value(b) + 1) | (begins[b] ? kBegins : 0));
      if (base64Value(b) >= 0 && !begins[b]) plain[b] |= (hexValue(b) >= 0 ? kHexLetter : kLetter) | kCounted;
    }
    passed[b] = !begins[b] && plain[b] == kPlain && b != '=';
    base64Values[b] = static_cast<uint8_t>(base64Value(b) >= 0 ? base64Value(b) : 64);
  }
  for (uint32_t x = 0; x < 64; ++x) {
    for (uint32_t y = 0; y < 64; ++y) {
      groupBegins[x << 6 | y] = static_cast<uint8_t>((begins[(x << 2 | y >> 4) & 0xff] ? 1 : 0) |
                                                     (begins[((x & 15) << 4 | y >> 2) & 0xff] ? 2 : 0) |
                                                     (begins[((x & 3) << 6 | y) & 0xff] ? 4 : 0));
    }
  }
  fewGroupBegins = std::count(groupBegins.begin(), groupBegins.end(), 0) >= 3 * 4096 / 4;
  base64Run = std::max<size_t>((4 * shortest + 2) / 3, 1);
  hexRun = std::max<size_t>(2 * shortest, 1);
  for (int c = 0; c < 256; ++c) {
    if (!begins[c]) continue;
    for (const uint32_t lineBreak : {'\n', '\r'}) {
      mark(static_cast<uint32_t>(c), lineBreak);
      mark(lineBreak, static_cast<uint32_t>(c));
    }
  }
  // The tables of the blocks take the pairs whole.
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    if (!beginsEscape(b) && !begins[b]) continue;
    if (stopCount == kMaxStops) {
      stopCount = 0;
      break;
    }
    stops[stopCount++].bytes.fill(b);
  }
  // However many pairs the forms begin with (most pairs of a digit and a
  // letter, where many anchors are held): a stop is read on only where the
  // quads, which grow with the forms, let it, so the blocks pay as well.
  readsBlocks = stopCount > 0;
  if (readsBlocks) {
    stopPairs = pairs;
    const auto stop = [&](uint32_t first, uint32_t second) {
      const uint32_t bit = first << 8 | second;
      stopPairs[bit >> 6] |= uint64_t{1} << (bit & 63);
    };
    for (size_t k = 0; k < stopCount; ++k) {
      const unsigned char b = stops[k].bytes[0];
      if (beginsEscape(b)) {
        for (size_t word = 0; word < 4; ++word) stopPairs[(size_t{b} << 8 >> 6) + word] = ~uint64_t{0};
        continue;
      }
      for (const unsigned char next : kEscapeIntroducers) stop(b, next);
      for (const unsigned char next : {'\n', '\r'}) stop(b, next);
    }
    triples.assign((size_t{1} << 18) / 64, 0);
    // The characters whose bits a pair does not take count as any: as the
    // last character's low bits, some bits in a row of one word.
    const auto set = [&](uint32_t x, uint32_t y, uint32_t z, uint64_t ones) {
      const uint32_t bit = (x & 63) << 12 | (y & 63) << 6 | (z & 63);
      triples[bit >> 6] |= ones << (bit & 63);
    };
    for (uint32_t word = 0; word < pairs.size(); ++word) {
      for (uint64_t bits = pairs[word]; bits != 0; bits &= bits - 1) {
        const uint32_t pair = word << 6 | static_cast<uint32_t>(std::countr_zero(bits));
        const uint32_t a = pair >> 8;
        const uint32_t b = pair & 0xff;
        // The first and second byte of a group, the second and third, the
        // third and the next group's first.
        set(a >> 2, (a & 3) << 4 | b >> 4, (b & 15) << 2, 0xf);
        for (uint32_t t = 0; t < 4; ++t) set(t << 4 | a >> 4, (a & 15) << 2 | b >> 6, b, 1);
        set(a, b >> 2, (b & 3) << 4, 0xffff);
      }
    }
    if (hasWide()) {
      std::array<bool, 256> stopBytes{};
      for (size_t k = 0; k < stopCount; ++k) stopBytes[stops[k].bytes[0]] = true;
      nibbleTables(stopBytes, stopLows, stopHighs);
      std::array<bool, 256> escapes{};
      std::array<bool, 256> follows{};
      for (size_t k = 0; k < stopCount; ++k) {
        const unsigned char b = stops[k].bytes[0];
        if (beginsEscape(b)) {
          escapes[b] = true;
          continue;
        }
        // Its row of the pairs: four words.
        for (size_t word = 0; word < 4; ++word) {
          for (uint64_t bits = stopPairs[(size_t{b} << 8 >> 6) + word]; bits != 0; bits &= bits - 1) {
            follows[word * 64 + static_cast<size_t>(std::countr_zero(bits))] = true;
          }
        }
      }
      nibbleTables(escapes, escapeLows, escapeHighs);
      nibbleTables(follows, followLows, followHighs);
      wide = true;
    }
  }
}

HeldForms::Matchers internal::ReadingBy(const HeldForms::Matchers& m, Reading reading) {
  HeldForms::Matchers by = m;
  by.wide = m.wide && reading == Reading::kWide;
  by.readsBlocks = m.readsBlocks && reading <= Reading::kCompared;
  return by;
}

SecretRuns internal::SearchOf(const HeldForms::Matchers& m, std::string_view text) {
  SecretRuns runs;
  if (m.forms.MaxLength() > 0) searchFrom(m, text, nullptr, runs);
  normalise(runs);
  return runs;
}

SecretRuns HeldForms::Find(std::string_view text) const {
  SecretRuns runs;
  if (levels_ != nullptr) {
    for (const auto& m : *levels_) {
      // An automaton may hold only documents, found as they stand.
      if (m->forms.MaxLength() > 0) searchFrom(*m, text, nullptr, runs);
      if (!m->whole.values.empty()) m->whole.Find(text, runs);
    }
  }
  if (anchors_ != nullptr) {
    const std::shared_lock lock(anchors_->mutex);
    const Matchers& m = anchors_->matchers;
    if (m.forms.MaxLength() > 0) {
      std::vector<std::string> hits;
      searchFrom(m, text, &hits, runs);
      if (!hits.empty()) m.anchored.Find(text, hits, runs);
    }
  }
  if (runs.size() > 1) normalise(runs);
  return runs;
}

std::string HeldForms::Hide(std::string_view text) const {
  std::string out;
  AppendHidden(out, text);
  return out;
}

void HeldForms::AppendHidden(std::string& out, std::string_view text) const {
  size_t at = 0;
  for (const auto& [begin, end] : Find(text)) {
    out.append(text.substr(at, begin - at));
    out += kHiddenSecret;
    at = end;
  }
  out.append(text.substr(at));
}

}  // namespace tarvix::secrets
