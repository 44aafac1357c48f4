#include "base/secrets/readings/decoded.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "base/secrets/readings/escapes.h"
#include "base/secrets/search/search_wide.h"

namespace tarvix::secrets::internal {

namespace {

// Reads bytes one at a time for whether they are UTF-8 text: whole
// characters, no control byte but a tab or a line break.
class TextBytes {
 public:
  // Whether byte goes on the text; Whole() is the bytes of its whole
  // characters so far.
  bool Add(unsigned char byte) {
    ++count_;
    if (pending_ > 0) {
      if ((byte & 0xc0) != 0x80) return false;
      if (--pending_ == 0) whole_ = count_;
      return true;
    }
    if (byte < 0x80) {
      if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7f) return false;
      whole_ = count_;
      return true;
    }
    if (byte < 0xc2 || byte > 0xf4) return false;
    pending_ = byte < 0xe0 ? 1 : byte < 0xf0 ? 2 : 3;
    return true;
  }
  size_t Whole() const { return whole_; }
  size_t Count() const { return count_; }
  // Whether the bytes may be UTF-16 instead, where stopped is the byte not
  // taken: a 0 beside the first byte of ASCII, or a byte-order mark's.
  bool MayBeUtf16(unsigned char stopped) const { return count_ <= 2 && (stopped == 0 || stopped >= 0xfe); }

 private:
  size_t count_ = 0;
  size_t whole_ = 0;
  int pending_ = 0;
};

bool isRunPunctuation(char c) { return c == '/' || c == '+' || c == '-' || c == '_'; }

// The bytes the run text[from, end) of base64 characters or of hex digits
// decodes to, each with the characters of the run that give its bits and
// no other byte's.
class RunBytes {
 public:
  RunBytes(std::string_view text, size_t from, size_t end, bool hex)
      : text_(text), from_(from), hex_(hex), count_(hex ? (end - from) / 2 : 6 * (end - from) / 8) {}
  size_t Count() const { return count_; }
  unsigned char At(size_t i) const {
    if (hex_) return static_cast<unsigned char>(hexValue(byteAt(text_, from_ + 2 * i)) << 4 | hexValue(byteAt(text_, from_ + 2 * i + 1)));
    // Byte i has bits 8i to 8i + 8 of the run, within two characters.
    const size_t first = from_ + 8 * i / 6;
    const auto bits = static_cast<uint32_t>(base64Value(byteAt(text_, first)) << 6 | base64Value(byteAt(text_, first + 1)));
    return static_cast<unsigned char>(bits >> (4 - 8 * i % 6));
  }
  std::pair<size_t, size_t> PlaceOf(size_t i) const {
    if (hex_) return {from_ + 2 * i, from_ + 2 * i + 2};
    return {from_ + (8 * i + 5) / 6, from_ + (8 * i + 8) / 6};
  }

 private:
  std::string_view text_;
  size_t from_;
  bool hex_;
  size_t count_;
};

// The UTF-16 text, little- or big-endian, the bytes of a run stand for (a
// script's text as Windows encodes it), as UTF-8: told by a byte-order
// mark, or by two characters of Latin-1 first (ASCII text in UTF-16 has a
// 0 at every other byte), so that random bytes, which make characters of
// every script, are seldom read. Each byte of a character is placed at the
// characters of the run that give its code units. The bytes of the run it
// takes, 0 where it gives fewer than minBytes of text.
size_t readUtf16(const RunBytes& run, size_t minBytes, DecodedText& out) {
  if (run.Count() < 4) return 0;
  const unsigned char first = run.At(0);
  const unsigned char second = run.At(1);
  const bool marked = (first == 0xff && second == 0xfe) || (first == 0xfe && second == 0xff);
  const bool little = marked ? first == 0xff : second == 0 && first != 0;
  size_t at = marked ? 2 : 0;
  const auto unit = [&](size_t k) {
    const uint32_t a = run.At(k);
    const uint32_t b = run.At(k + 1);
    return little ? b << 8 | a : a << 8 | b;
  };
  if (!marked && (unit(0) == 0 || unit(0) > 0xff || unit(2) == 0 || unit(2) > 0xff)) return 0;
  DecodedText text;
  while (at + 1 < run.Count()) {
    uint32_t cp = unit(at);
    size_t size = 2;
    if (cp >= 0xd800 && cp < 0xdc00 && at + 3 < run.Count() && unit(at + 2) >= 0xdc00 && unit(at + 2) < 0xe000) {
      cp = 0x10000 + ((cp - 0xd800) << 10 | (unit(at + 2) - 0xdc00));
      size = 4;
    }
    const bool control = (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || (cp >= 0x7f && cp < 0xa0);
    if (control || (cp >= 0xd800 && cp < 0xe000) || cp == 0xfffe || cp == 0xffff) break;
    Decoded character;
    appendUtf8(character, cp);
    const size_t begin = run.PlaceOf(at).first;
    const size_t end = run.PlaceOf(at + size - 1).second;
    for (size_t k = 0; k < character.count; ++k) text.Add(character.bytes[k], begin, end);
    at += size;
  }
  if (text.bytes.size() < minBytes) return 0;
  out = std::move(text);
  return at;
}

// The end of a run of base64 that ends at end, with its padding.
size_t paddedEnd(std::string_view text, size_t end) {
  size_t last = end;
  while (last < text.size() && last < end + 2 && text[last] == '=') ++last;
  return last;
}

// The text the base64 from text[from] decodes to, up to the end of its run
// or the first byte that is no text; into out where it has minBytes. Where
// the decoding stops (the character after the last it took), or from + 1
// where it gives no text.
size_t decodeBase64(std::string_view text, size_t from, size_t end, size_t minBytes, std::vector<DecodedText>& out) {
  // Read for whether it gives text first, kept only where it does.
  TextBytes check;
  uint32_t bits = 0;
  size_t have = 0;
  size_t at = from;
  for (; at < end; ++at) {
    bits = bits << 6 | static_cast<uint32_t>(base64Value(byteAt(text, at)));
    have += 6;
    if (have < 8) continue;
    have -= 8;
    if (!check.Add(static_cast<unsigned char>(bits >> have))) break;
  }
  const size_t whole = check.Whole();
  if (whole < minBytes) {
    if (at == end || !check.MayBeUtf16(static_cast<unsigned char>(bits >> have))) return from + 1;
    const RunBytes run(text, from, end, false);
    DecodedText wide;
    const size_t taken = readUtf16(run, minBytes, wide);
    if (taken == 0) return from + 1;
    if (taken == run.Count()) wide.places.back().second = paddedEnd(text, end);
    const size_t next = wide.places.back().second;
    out.push_back(std::move(wide));
    return next;
  }
  DecodedText decoded;
  decoded.bytes.reserve(whole);
  decoded.places.reserve(whole);
  bits = 0;
  have = 0;
  for (size_t k = from; decoded.bytes.size() < whole; ++k) {
    bits = bits << 6 | static_cast<uint32_t>(base64Value(byteAt(text, k)));
    have += 6;
    if (have < 8) continue;
    have -= 8;
    // Byte i has bits 8i to 8i + 8 of the run, of which a character has six.
    const size_t i = decoded.bytes.size();
    decoded.Add(static_cast<unsigned char>(bits >> have), from + (8 * i + 5) / 6, from + (8 * i + 8) / 6);
  }
  if (at == end && check.Count() == whole) {
    decoded.places.back().second = paddedEnd(text, end);
  }
  const size_t next = std::max(decoded.places.back().second, from + 1);
  out.push_back(std::move(decoded));
  return next;
}

// The same for the hex digits from text[from] to end.
void decodeHex(std::string_view text, size_t from, size_t end, size_t minBytes, std::vector<DecodedText>& out) {
  const auto byteOf = [&](size_t at) {
    return static_cast<unsigned char>(hexValue(byteAt(text, at)) << 4 | hexValue(byteAt(text, at + 1)));
  };
  TextBytes check;
  size_t at = from;
  while (at + 1 < end && check.Add(byteOf(at))) at += 2;
  const size_t whole = check.Whole();
  if (whole < minBytes) {
    DecodedText wide;
    if (at + 1 < end && check.MayBeUtf16(byteOf(at)) && readUtf16(RunBytes(text, from, end, true), minBytes, wide) > 0) {
      out.push_back(std::move(wide));
    }
    return;
  }
  DecodedText decoded;
  for (size_t k = 0; k < whole; ++k) decoded.Add(byteOf(from + 2 * k), from + 2 * k, from + 2 * k + 2);
  out.push_back(std::move(decoded));
}

// The most characters of a run before the base64 it holds may begin (after
// a "/", "+", "-" or "_" of a path or a name it is glued to).
constexpr size_t kMostGlued = 64;

// Whether a run of base64 characters is likely base64 of a text, told by
// its ends and its first characters: padding after it, the "ey" JSON's
// '{"' begins with (a JWT's segments), or capitals, small letters and
// digits all among its first kLooked (identifiers, paths, times and
// pointers in hex have not all three), or an "A" (six bits of 0) where the
// 0 beside each byte of ASCII in UTF-16 makes one, either byte order: the
// fifth and eighth characters of each eight, or the first and fourth (the
// ninth and twelfth after a byte-order mark). A run shorter than that is
// read only so told.
constexpr size_t kLooked = 24;
bool looksEncoded(std::string_view text, size_t begin, size_t end) {
  if (end < text.size() && text[end] == '=') return true;
  if (text.substr(begin, 2) == "ey") return true;
  if (end - begin < kLooked) return false;
  // A bit for a capital, a small letter and a digit, by a table: the runs
  // of a text's names and paths are read whole.
  static constexpr std::array<uint8_t, 256> kKinds = [] {
    std::array<uint8_t, 256> kinds{};
    for (int c = 'A'; c <= 'Z'; ++c) kinds[c] = 1;
    for (int c = 'a'; c <= 'z'; ++c) kinds[c] = 2;
    for (int c = '0'; c <= '9'; ++c) kinds[c] = 4;
    return kinds;
  }();
  unsigned kinds = 0;
  for (size_t at = begin; at < begin + kLooked; ++at) kinds |= kKinds[byteAt(text, at)];
  if (kinds == 7) return true;
  const auto zeros = [&](size_t a, size_t b) { return text[begin + a] == 'A' && text[begin + b] == 'A'; };
  return (zeros(4, 7) && zeros(12, 15)) || (zeros(8, 11) && zeros(16, 19));
}

// The base64 of the run text[begin, end): from its first character, and
// after each "/", "+", "-" or "_" of its first characters where that gives
// no text.
void decodeBase64Run(std::string_view text, size_t begin, size_t end, size_t minBytes, std::vector<DecodedText>& out) {
  for (size_t at = begin; at < end;) {
    const size_t found = out.size();
    at = decodeBase64(text, at, end, minBytes, out);
    if (out.size() > found) continue;
    while (at < end && at < begin + kMostGlued && !isRunPunctuation(text[at - 1])) ++at;
    if (at >= begin + kMostGlued) break;
  }
}

// The texts the run of base64 characters text[begin, end) holds: its
// base64, and its hex where the run is hex digits, but for a "0x" first.
void decodeRun(std::string_view text, size_t begin, size_t end, size_t minBytes, std::vector<DecodedText>& out) {
  if (looksEncoded(text, begin, end)) decodeBase64Run(text, begin, end, minBytes, out);
  const size_t digits = end - begin > 2 && text[begin] == '0' && (text[begin + 1] == 'x' || text[begin + 1] == 'X')
                            ? begin + 2
                            : begin;
  size_t at = digits;
  while (at < end && hexValue(byteAt(text, at)) >= 0) ++at;
  if (at == end && end - digits >= 2 * minBytes) decodeHex(text, digits, end, minBytes, out);
}

bool isBase64(std::string_view text, size_t i) { return base64Value(byteAt(text, i)) >= 0; }

// Calls run(begin, end) for each run of base64 characters of `least` or
// more in text.
template <typename Run>
void scalarForEachRun(std::string_view text, size_t from, size_t least, Run& run) {
  for (size_t at = from; at < text.size();) {
    if (!isBase64(text, at)) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && isBase64(text, end)) ++end;
    if (end - at >= least) run(at, end);
    at = end;
  }
}

#if defined(__x86_64__) && defined(__SSE2__)
// The same 32 bytes a step: a block is read on only where a run of `least`
// ends or goes on in it.
template <typename Run>
[[gnu::target("avx2")]] void wideForEachRun(std::string_view text, size_t from, size_t least, Run& run) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  least = std::clamp<size_t>(least, 1, 32);
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  // The shifts that leave the places where a run of `least` ends.
  std::array<uint8_t, 5> steps{};
  size_t stepCount = 0;
  for (size_t have = 1; have < least; ++stepCount) {
    steps[stepCount] = static_cast<uint8_t>(std::min(have, least - have));
    have += steps[stepCount];
  }
  uint32_t before = 0;
  // Where the run found long enough begins, npos while none goes on.
  size_t begin = std::string_view::npos;
  for (size_t p = from; p < size;) {
    const __m256i x = load32(bytes, p, size);
    const __m256i classes = _mm256_and_si256(_mm256_shuffle_epi8(wideLoad(kClassLows), _mm256_and_si256(x, nibble)),
                                             _mm256_shuffle_epi8(wideLoad(kClassHighs),
                                                                 _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble)));
    const uint32_t in = ~outside(classes, wideLoad(kBase64ClassBits));
    // The first place of the block the run may end at.
    size_t from = 0;
    if (begin == std::string_view::npos) {
      // The places where a run of `least` ends, from the block before on:
      // the first is the run's least-th character.
      uint64_t ends = uint64_t{in} << 32 | before;
      // A step not taken is a shift of 0.
#pragma GCC unroll 5
      for (const uint8_t step : steps) ends &= ends << step;
      const auto here = static_cast<uint32_t>(ends >> 32);
      if (here == 0) {
        before = in;
        p += 32;
        continue;
      }
      const auto last = static_cast<size_t>(std::countr_zero(here));
      begin = p + last + 1 - least;
      from = last + 1;
    }
    const uint32_t after = from == 32 ? 0 : ~in >> from << from;
    if (after == 0) {
      before = in;
      p += 32;
      continue;
    }
    const size_t end = p + static_cast<size_t>(std::countr_zero(after));
    run(begin, end);
    begin = std::string_view::npos;
    // The byte at end is none of a run's.
    p = end;
    before = 0;
  }
  if (begin != std::string_view::npos) run(begin, size);
}
#endif

}  // namespace

std::vector<DecodedText> decodedTexts(std::string_view text, size_t minBytes, size_t from) {
  std::vector<DecodedText> out;
  // The fewest base64 characters that give minBytes, and the run from goes
  // on.
  const size_t least = (minBytes * 4 + 2) / 3;
  while (from > 0 && from <= text.size() && isBase64(text, from - 1)) --from;
  const auto run = [&](size_t begin, size_t end) { decodeRun(text, begin, end, minBytes, out); };
#if defined(__x86_64__) && defined(__SSE2__)
  if (hasWide()) {
    wideForEachRun(text, from, least, run);
    return out;
  }
#endif
  scalarForEachRun(text, from, least, run);
  return out;
}

}  // namespace tarvix::secrets::internal
