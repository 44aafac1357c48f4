#include "base/secrets/rules/ends.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/secrets/readings/escapes.h"
#include "base/secrets/search/search_wide.h"
#include "base/text/utf8.h"

namespace tarvix::secrets {

using internal::byteAt;
using internal::decodeAt;
using internal::Decoded;
using internal::isBlank;
using internal::quotedAs;
using internal::quotedLength;
using internal::quotingsOf;

// Named apart: the sources of the library may be compiled as one.
namespace ends {
namespace {

constexpr size_t kKeyBytes = 8;
// The bytes of a value about a key that its key is made of, whole
// characters: a writer makes as many of them at least.
constexpr size_t kKeyedBytes = kKeyBytes + HeldForms::Ends::kStride - 1;
// The most bytes a JSON writer makes of one byte of a value ("\u001b").
constexpr size_t kMostQuotedBytes = 6;
// The most bytes of white space, quotes and brackets read beside a run for
// where the text cuts it, and the most quotes and brackets among them (a
// JSON text's end, "\"}]"): a run of quotes is text of its own.
constexpr size_t kMostBeside = 64;
constexpr size_t kMostClosing = 4;
// How a run is read: as it stands, or with the backslash escapes of a JSON
// text (and of C, Go and Python quoting) read.
constexpr unsigned kNoEscapes = 0;
constexpr unsigned kJSONEscapes = internal::kBackslash;

constexpr std::string_view kEllipsis = "\xe2\x80\xa6";
constexpr std::string_view kEscapedEllipsis = "\\u2026";
constexpr std::string_view kTruncated = "[truncated]";

uint64_t keyAt(const char* at) {
  uint64_t key = 0;
  std::memcpy(&key, at, sizeof key);
  return key;
}

// 32 bits of a key's hash: where it goes in the table of keys and in the
// filter, and how it is told from the others there.
uint32_t hashOf(uint64_t key) { return static_cast<uint32_t>((key * 0x9e3779b97f4a7c15) >> 32); }

bool isContinuation(unsigned char c) { return (c & 0xc0) == 0x80; }

// Whether a piece of bytes of a value of size bytes is long enough to be
// hidden alone.
bool longEnough(size_t bytes, size_t size) { return bytes >= SecretRegistry::kCutBytes && 2 * bytes >= size; }

// Whether text holds word at text[at], in any case of its ASCII letters.
bool holdsWord(std::string_view text, size_t at, std::string_view word) {
  if (at > text.size() || text.size() - at < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    const unsigned char c = byteAt(text, at + k);
    if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != static_cast<unsigned char>(word[k])) return false;
  }
  return true;
}

// The length of the ellipsis that begins at text[at] (three dots or more,
// "…", JSON's "\u2026", one after another), 0 where none does.
size_t ellipsisAt(std::string_view text, size_t at) {
  size_t i = at;
  for (;;) {
    size_t dots = 0;
    while (i + dots < text.size() && text[i + dots] == '.') ++dots;
    const unsigned char c = i < text.size() ? byteAt(text, i) : 0;
    if (dots >= 3) {
      i += dots;
    } else if (c == 0xe2 && text.substr(i, kEllipsis.size()) == kEllipsis) {
      i += kEllipsis.size();
    } else if (c == '\\' && holdsWord(text, i, kEscapedEllipsis)) {
      i += kEscapedEllipsis.size();
    } else {
      return i - at;
    }
  }
}

// The same for the ellipsis that ends at text[at].
size_t ellipsisBefore(std::string_view text, size_t at) {
  size_t i = at;
  for (;;) {
    size_t dots = 0;
    while (dots < i && text[i - 1 - dots] == '.') ++dots;
    const unsigned char c = i > 0 ? byteAt(text, i - 1) : 0;
    if (dots >= 3) {
      i -= dots;
    } else if (c == 0xa6 && i >= kEllipsis.size() && text.substr(i - kEllipsis.size(), kEllipsis.size()) == kEllipsis) {
      i -= kEllipsis.size();
    } else if (c == '6' && i >= kEscapedEllipsis.size() && holdsWord(text, i - kEscapedEllipsis.size(), kEscapedEllipsis)) {
      i -= kEscapedEllipsis.size();
    } else {
      return at - i;
    }
  }
}

// Whether an ellipsis begins at text[at] (ellipsisAt is not 0), by its
// first bytes: most places a text is read at for one hold no ellipsis.
bool ellipsisBeginsAt(std::string_view text, size_t at) {
  const unsigned char c = byteAt(text, at);
  if (c == '.') return text.size() - at > 2 && text[at + 1] == '.' && text[at + 2] == '.';
  if (c == 0xe2) return text.substr(at, kEllipsis.size()) == kEllipsis;
  return c == '\\' && holdsWord(text, at, kEscapedEllipsis);
}

// Whether an ellipsis may end before c, the last byte of each.
bool mayEndEllipsis(unsigned char c) { return c == '.' || c == 0xa6 || c == '6'; }

bool closes(unsigned char c) { return c == '"' || c == '\'' || c == '`' || c == ')' || c == ']' || c == '}' || c == '>'; }
bool opens(unsigned char c) { return c == '"' || c == '\'' || c == '`' || c == '(' || c == '[' || c == '{' || c == '<'; }

// Whether the text cuts a run beside it there, and where the text is
// across an ellipsis there (npos where none stands): after the ellipsis
// for a run it ends, before it for a run it begins.
struct Cut {
  bool cut = false;
  size_t across = std::string_view::npos;
};

// How the text cuts a run that ends at text[at]: an ellipsis or
// "[truncated]" after it, blanks between; or, past white space and closing
// quotes and brackets (a JSON text's escaped quotes too), the end of the
// text the run is in, which ends at text[end], or a line without them (a
// blank line: the end of a paragraph).
Cut cutAfter(std::string_view text, size_t at, size_t end) {
  size_t i = at;
  while (i < text.size() && i - at < kMostBeside && isBlank(byteAt(text, i))) ++i;
  if (const size_t ellipsis = ellipsisAt(text, i)) {
    size_t resumes = i + ellipsis;
    while (resumes < text.size() && resumes - i < kMostBeside && isBlank(byteAt(text, resumes))) ++resumes;
    return {true, resumes};
  }
  if (holdsWord(text, i, kTruncated)) return {true};
  bool broken = false;
  bool emptyLine = false;
  size_t closing = 0;
  for (i = at; i < end; ++i) {
    if (i - at >= kMostBeside) return {};
    const unsigned char c = byteAt(text, i);
    if (c == '\n') {
      if (broken && emptyLine) return {true};
      broken = emptyLine = true;
    } else if (c == '\\' && i + 1 < end && (text[i + 1] == '"' || text[i + 1] == '\'')) {
      ++i;
      emptyLine = false;
      if (++closing > kMostClosing) return {};
    } else if (closes(c)) {
      emptyLine = false;
      if (++closing > kMostClosing) return {};
    } else if (!isBlank(c) && c != '\r') {
      return {};
    }
  }
  return {true};
}

// How the text cuts a run that begins at text[at]: an ellipsis or
// "[truncated]" before it, blanks between; or, past white space and
// opening quotes and brackets, the start of the text the run is in, which
// starts at text[start], or of a paragraph, or a label's or key's ":" or
// "=" (the message after "Warning: " or a status's "desc = ", the value of
// "token=" or of a JSON key).
Cut cutBefore(std::string_view text, size_t at, size_t start) {
  size_t i = at;
  while (i > 0 && at - i < kMostBeside && isBlank(byteAt(text, i - 1))) --i;
  if (const size_t ellipsis = ellipsisBefore(text, i)) {
    size_t resumes = i - ellipsis;
    while (resumes > 0 && i - ellipsis - resumes < kMostBeside && isBlank(byteAt(text, resumes - 1))) --resumes;
    return {true, resumes};
  }
  if (i >= kTruncated.size() && holdsWord(text, i - kTruncated.size(), kTruncated)) return {true};
  bool broken = false;
  bool emptyLine = false;
  size_t opening = 0;
  for (i = at; i > start; --i) {
    if (at - i >= kMostBeside) return {};
    const unsigned char c = byteAt(text, i - 1);
    if (c == ':' || c == '=') return {true};
    if (c == '\n') {
      if (broken && emptyLine) return {true};
      broken = emptyLine = true;
    } else if (opens(c)) {
      if ((c == '"' || c == '\'') && i >= start + 2 && text[i - 2] == '\\') --i;
      emptyLine = false;
      if (++opening > kMostClosing) return {};
    } else if (!isBlank(c) && c != '\r') {
      return {};
    }
  }
  return {true};
}

// The end of the text quoted that a piece beginning at text[at] is in, or
// of the whole text where it is in none of them.
size_t quotedEnd(QuotedSpans quoted, size_t at, size_t textEnd) {
  const auto in = std::upper_bound(quoted.begin(), quoted.end(), at,
                                   [](size_t place, const auto& span) { return place < span.second; });
  return in != quoted.end() && in->first <= at ? in->second : textEnd;
}

// The start of the text quoted that a piece ending at text[at] is in, or of
// the whole text.
size_t quotedStart(QuotedSpans quoted, size_t at) {
  const auto in = std::lower_bound(quoted.begin(), quoted.end(), at,
                                   [](const auto& span, size_t place) { return span.second < place; });
  return in != quoted.end() && in->first < at ? in->first : 0;
}

// A place of a text read as bytes: how many were read up to it, and where
// it is in the text.
struct Place {
  size_t read;
  size_t at;
};

// text[from, to) read as bytes (its escapes read or not), into bytes, with
// the place where each unit of it begins and the end; no escape reads
// past to.
void readSpan(std::string_view text, size_t from, size_t to, unsigned escapes, std::string& bytes,
              std::vector<Place>& places) {
  bytes.clear();
  places.clear();
  const std::string_view upTo = text.substr(0, to);
  for (size_t i = from; i < to;) {
    const Decoded d = decodeAt(upTo, i, escapes);
    places.push_back({bytes.size(), i});
    bytes.append(reinterpret_cast<const char*>(d.bytes.data()), d.count);
    i = std::max(d.end, i + 1);
  }
  places.push_back({bytes.size(), to});
}

// The longest end of a that b begins with.
size_t overlap(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) a = a.substr(a.size() - b.size());
  if (b.size() > a.size()) b = b.substr(0, a.size());
  if (b.empty()) return 0;
  std::vector<size_t> fail(b.size(), 0);
  for (size_t i = 1, k = 0; i < b.size(); ++i) {
    while (k > 0 && b[i] != b[k]) k = fail[k - 1];
    if (b[i] == b[k]) ++k;
    fail[i] = k;
  }
  size_t k = 0;
  for (const char c : a) {
    if (k == b.size()) k = fail[k - 1];
    while (k > 0 && c != b[k]) k = fail[k - 1];
    if (c == b[k]) ++k;
  }
  return k;
}

// How far the text from at on reads (with escapes) as value's bytes from
// its beginning: the place after each unit that does, in places.
void readAsBeginning(std::string_view text, size_t at, std::string_view value, unsigned escapes,
                     std::vector<Place>& places) {
  places.clear();
  size_t read = 0;
  for (size_t i = at; read < value.size() && i < text.size();) {
    const Decoded d = decodeAt(text, i, escapes);
    if (d.count == 0 || read + d.count > value.size() ||
        std::memcmp(d.bytes.data(), value.data() + read, d.count) != 0) {
      break;
    }
    read += d.count;
    i = d.end;
    places.push_back({read, i});
  }
}

// The longest end of value that the text from at on begins with (read with
// escapes), and where it ends in the text.
size_t endAfter(std::string_view text, size_t at, std::string_view value, unsigned escapes, size_t& end) {
  const size_t to = std::min(text.size(), at + (escapes ? kMostQuotedBytes : 1) * value.size());
  std::string bytes;
  std::vector<Place> places;
  readSpan(text, at, to, escapes, bytes, places);
  const size_t piece = overlap(value, bytes);
  size_t read = 0;
  end = at;
  for (const Place& p : places) {
    if (p.read > piece) break;
    read = p.read;
    end = p.at;
  }
  return read;
}

// The longest beginning of value that the text ends with at to (read with
// escapes), and where it begins in the text.
size_t beginningBefore(std::string_view text, size_t to, std::string_view value, unsigned escapes, size_t& begin) {
  const size_t reach = (escapes ? kMostQuotedBytes : 1) * value.size();
  std::string bytes;
  std::vector<Place> places;
  readSpan(text, to > reach ? to - reach : 0, to, escapes, bytes, places);
  const size_t piece = overlap(bytes, value);
  for (const Place& p : places) {
    if (bytes.size() - p.read <= piece) {
      begin = p.at;
      return bytes.size() - p.read;
    }
  }
  begin = to;
  return 0;
}

// Whether text[from, to) holds a backslash, so that reading its escapes
// may read it otherwise.
bool holdsBackslash(std::string_view text, size_t from, size_t to) {
  return from < text.size() && std::memchr(text.data() + from, '\\', std::min(to, text.size()) - from) != nullptr;
}

// Whether c is a letter or a digit: a run cut short ends at none, so where
// one stands beside a piece, no shorter piece is cut either.
bool isWordByte(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Adds to runs the longest of places that the text cuts, where it is long
// enough, or with the other end of value across an ellipsis there; whether
// one is. places are pieces of value's beginning from `from` (of its end
// that end at `from`, of a tail), read with escapes, the longest first;
// bound is where the text they are in ends (starts, for a tail).
bool cutPiece(std::string_view text, size_t from, size_t bound, std::string_view value, unsigned escapes, bool tail,
              const std::vector<Place>& places, SecretRuns& runs) {
  for (const Place& p : places) {
    if (p.read < SecretRegistry::kCutPieceBytes) break;
    const Cut cut = tail ? cutBefore(text, p.at, bound) : cutAfter(text, p.at, bound);
    if (!cut.cut) continue;
    bool hidden = longEnough(p.read, value.size());
    size_t edge = p.at;
    if (cut.across != std::string_view::npos) {
      size_t otherEdge = 0;
      const size_t other = tail ? beginningBefore(text, cut.across, value, escapes, otherEdge)
                                : endAfter(text, cut.across, value, escapes, otherEdge);
      if (other >= SecretRegistry::kCutPieceBytes && (hidden || longEnough(p.read + other, value.size()))) {
        hidden = true;
        edge = otherEdge;
      }
    }
    if (hidden) {
      runs.emplace_back(tail ? edge : from, tail ? from : edge);
      return true;
    }
  }
  return false;
}

// How many bytes a character that begins with c has, by its first byte.
size_t lengthAfter(unsigned char c) { return c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1; }

// The first byte of the character value[at] is in, and the end of it. A
// value need not be UTF-8: a byte that no first byte before it reaches (a
// run of continuation bytes) is a character of its own, so that neither
// walks further than a character's four bytes.
size_t startOf(std::string_view value, size_t at) {
  if (at >= value.size()) return at;
  for (size_t back = 0; back < 4 && back <= at; ++back) {
    const unsigned char c = byteAt(value, at - back);
    if (!isContinuation(c)) return lengthAfter(c) > back ? at - back : at;
  }
  return at;
}
size_t endOf(std::string_view value, size_t at) {
  const size_t start = startOf(value, at);
  if (start == at) return at;
  const size_t most = std::min(value.size(), start + lengthAfter(byteAt(value, start)));
  while (at < most && isContinuation(byteAt(value, at))) ++at;
  return at;
}

// Where a value's first half ends and its last begins, whole characters (a
// piece long enough to hide alone holds one of them): half of it, or
// kCutBytes where that is more.
struct Halves {
  size_t firstEnd;
  size_t lastBegin;
};
Halves halvesOf(std::string_view value) {
  const size_t half = std::max(SecretRegistry::kCutBytes, (value.size() + 1) / 2);
  return {endOf(value, half), startOf(value, value.size() - half)};
}

// How often ordinary text holds c, by its kind: blanks and small letters
// most, then capitals, digits and the signs of a log's words, then the rest.
constexpr int commonnessOf(unsigned char c) {
  if (c == ' ' || (c >= 'a' && c <= 'z')) return 2;
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-' || c == '=' || c == ':' ||
      c == '"' || c == '/' || c == '_' || c == '\n') {
    return 1;
  }
  return 0;
}
// The same by a table: every value held scores some fifty places.
constexpr std::array<int8_t, 256> kCommonness = [] {
  std::array<int8_t, 256> table{};
  for (unsigned c = 0; c < 256; ++c) table[c] = static_cast<int8_t>(commonnessOf(static_cast<unsigned char>(c)));
  return table;
}();
int commonness(unsigned char c) { return kCommonness[c]; }

// Of the places [from, to] of value where a character begins, the first
// that is not crowded of those whose pair of bytes ordinary text holds
// least, and of those the nearest `near`; of the few dozen nearest only, as
// good as all of them.
template <typename Crowded>
size_t keyPlaceIn(std::string_view value, size_t from, size_t to, size_t near, Crowded&& crowded) {
  constexpr size_t kMostPlaces = 24;
  const size_t center = std::clamp(near, from, to);
  from = std::max(from, center - std::min(center, kMostPlaces));
  to = std::min(to, center + kMostPlaces);
  std::array<int8_t, 2 * kMostPlaces + 1> scores{};
  for (size_t at = from; at <= to; ++at) {
    scores[at - from] = at + 1 < value.size() && !isContinuation(byteAt(value, at))
                            ? static_cast<int8_t>(commonness(byteAt(value, at)) + commonness(byteAt(value, at + 1)))
                            : int8_t{-1};
  }
  // The best place, and while it is crowded the next best, a few times.
  for (int tries = 0; tries < 8; ++tries) {
    size_t best = to + 1;
    for (size_t at = from; at <= to; ++at) {
      if (scores[at - from] < 0) continue;
      const auto distance = [&](size_t place) { return place > center ? place - center : center - place; };
      if (best > to || scores[at - from] < scores[best - from] ||
          (scores[at - from] == scores[best - from] && distance(at) < distance(best))) {
        best = at;
      }
    }
    if (best > to) break;
    if (!crowded(best)) return best;
    scores[best - from] = -1;
  }
  const size_t start = startOf(value, center);
  return start >= from ? start : center;
}

// The lengths of text in each of the quotings of value, each once.
std::vector<size_t> quotedLengths(std::string_view value, std::string_view text, bool plain) {
  if (plain) return {text.size()};
  std::vector<size_t> lengths;
  for (const unsigned quoting : quotingsOf(value)) {
    const size_t length = quotedLength(text, quoting);
    if (std::find(lengths.begin(), lengths.end(), length) == lengths.end()) lengths.push_back(length);
  }
  return lengths;
}

// The pairs of bytes an ellipsis begins with: three dots, "…", JSON's
// "\u2026"; and the same a bit each.
constexpr std::array<std::array<unsigned char, 2>, 4> kEllipsisBegins = {{{'.', '.'}, {0xe2, 0x80}, {'\\', 'u'}, {'\\', 'U'}}};
using PairBits = std::array<uint64_t, 65536 / 64>;
constexpr PairBits kEllipsisPairs = [] {
  PairBits bits{};
  for (const auto& [first, second] : kEllipsisBegins) {
    const uint32_t pair = uint32_t{first} | uint32_t{second} << 8;
    bits[pair >> 6] |= uint64_t{1} << (pair & 63);
  }
  return bits;
}();

// Whether the pair of bytes at `at` is one of bits.
template <typename Bits>
bool pairAt(const Bits& bits, const unsigned char* bytes, size_t at) {
  const uint32_t pair = uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8;
  return (bits[pair >> 6] >> (pair & 63)) & 1;
}

// Adds pair to pairs and to their tables while they are few, a bit of eight
// for each.
void addPair(std::vector<std::array<unsigned char, 2>>& pairs, HeldForms::Ends::PairTables& tables, size_t few,
             std::array<unsigned char, 2> pair) {
  if (pairs.size() > few || std::find(pairs.begin(), pairs.end(), pair) != pairs.end()) return;
  const auto bit = static_cast<unsigned char>(1u << (pairs.size() % 8));
  pairs.push_back(pair);
  tables.firstLows[pair[0] & 15] |= bit;
  tables.firstHighs[pair[0] >> 4] |= bit;
  tables.secondLows[pair[1] & 15] |= bit;
  tables.secondHighs[pair[1] >> 4] |= bit;
}

#if defined(__x86_64__)
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i halvesTable(const std::array<unsigned char, 16>& half) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(half.data())));
}

// The bits the tables of their halves give 32 bytes.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i bitsOf(__m256i x, __m256i lows, __m256i highs) {
  const __m256i halves = _mm256_set1_epi8(15);
  return _mm256_and_si256(_mm256_shuffle_epi8(lows, _mm256_and_si256(x, halves)),
                          _mm256_shuffle_epi8(highs, _mm256_and_si256(_mm256_srli_epi16(x, 4), halves)));
}

// The places among the 32 at bytes whose pairs may begin a key, a bit each
// (the byte after the 32 is read too: a place has a key's eight).
[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t pairsAmong(const unsigned char* bytes, __m256i firstLows,
                                                                      __m256i firstHighs, __m256i secondLows,
                                                                      __m256i secondHighs) {
  const __m256i these = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 1));
  const __m256i both = _mm256_and_si256(bitsOf(these, firstLows, firstHighs), bitsOf(next, secondLows, secondHighs));
  return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(both, _mm256_setzero_si256())));
}

// Calls visit(place) for each place before places whose byte and the byte
// after it may begin a key by the tables: 32 places at a time, each byte
// looked up by its halves.
template <typename Visit>
[[gnu::target("avx2")]] void forEachPair(const HeldForms::Ends::PairTables& t, const unsigned char* bytes, size_t places,
                                         Visit&& visit) {
  const __m256i firstLows = halvesTable(t.firstLows);
  const __m256i firstHighs = halvesTable(t.firstHighs);
  const __m256i secondLows = halvesTable(t.secondLows);
  const __m256i secondHighs = halvesTable(t.secondHighs);
  // Inline: most texts are short, and the call would cost them as much as
  // their blocks.
  const auto each = [&](uint32_t found, size_t from) __attribute__((always_inline)) {
    for (; found != 0; found &= found - 1) visit(from + static_cast<size_t>(__builtin_ctz(found)));
  };
  // Eight blocks are read before any place found is visited, so that the
  // tables stay in registers while the text is read.
  constexpr size_t kBlocks = 8;
  size_t at = 0;
  while (at + 32 <= places) {
    std::array<uint32_t, kBlocks> found{};
    const size_t from = at;
    uint32_t any = 0;
    for (size_t k = 0; k < kBlocks && at + 32 <= places; ++k, at += 32) {
      found[k] = pairsAmong(bytes + at, firstLows, firstHighs, secondLows, secondHighs);
      any |= found[k];
    }
    for (size_t k = 0; any != 0 && k < kBlocks; ++k) each(found[k], from + 32 * k);
  }
  if (at == places) return;
  // The last places as the last 32 of the text, those before at left out.
  if (places >= 32) {
    const size_t from = places - 32;
    each(pairsAmong(bytes + from, firstLows, firstHighs, secondLows, secondHighs) & (~uint32_t{0} << (at - from)), from);
    return;
  }
  // A text shorter than a block (a line's piece between two dumps, a
  // field's value) is read as one, copied after zeros: what a byte by
  // byte reading costs it a byte costs it here once.
  alignas(32) std::array<unsigned char, 64> block{};
  std::memcpy(block.data(), bytes, places + 1);
  each(pairsAmong(block.data(), firstLows, firstHighs, secondLows, secondHighs) & ((uint32_t{1} << places) - 1), 0);
}
#endif

}  // namespace
}  // namespace ends

namespace ends {
namespace {

// What a byte is to JSON's quoting: escaped by its letter (the letter),
// escaped as \u00XX, beyond ASCII or DEL, a slash, one of "<>&".
enum ByteQuoting : uint8_t { kNamed = 1, kUnit = 2, kBeyond = 4, kSlash = 8, kAngle = 16 };
struct QuotingTables {
  std::array<uint8_t, 256> kinds{};
  std::array<char, 256> letters{};
};
constexpr QuotingTables quotingTables() {
  QuotingTables t;
  for (unsigned c = 0; c < 0x20; ++c) t.kinds[c] = kNamed | kUnit;
  for (unsigned c = 0x7f; c < 0x100; ++c) t.kinds[c] = kBeyond;
  constexpr std::string_view kEscaped = "\"\\\b\f\n\r\t";
  constexpr std::string_view kLetters = "\"\\bfnrt";
  for (size_t k = 0; k < kEscaped.size(); ++k) {
    const auto c = static_cast<unsigned char>(kEscaped[k]);
    t.kinds[c] = kNamed;
    t.letters[c] = kLetters[k];
  }
  t.kinds['/'] = kSlash;
  t.letters['/'] = '/';
  for (const char c : {'<', '>', '&'}) t.kinds[static_cast<unsigned char>(c)] = kAngle;
  return t;
}
constexpr QuotingTables kQuoting = quotingTables();

// What JSON's quoting escapes in text: the ByteQuoting bits of its bytes.
// Every value held is read so, 16 bytes at a time where the processor
// compares them at once.
unsigned kindsOf(std::string_view text) {
  unsigned kinds = 0;
  size_t at = 0;
#if defined(__x86_64__)
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  __m128i controls = _mm_setzero_si128();
  __m128i units = _mm_setzero_si128();
  __m128i beyond = _mm_setzero_si128();
  __m128i named = _mm_setzero_si128();
  __m128i slash = _mm_setzero_si128();
  __m128i angles = _mm_setzero_si128();
  const auto is = [](__m128i x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x1f)), x);
    const __m128i lettered =
        _mm_or_si128(_mm_or_si128(is(x, '\b'), is(x, '\f')), _mm_or_si128(_mm_or_si128(is(x, '\n'), is(x, '\r')), is(x, '\t')));
    controls = _mm_or_si128(controls, control);
    units = _mm_or_si128(units, _mm_andnot_si128(lettered, control));
    beyond = _mm_or_si128(beyond, _mm_cmpeq_epi8(_mm_max_epu8(x, _mm_set1_epi8(0x7f)), x));
    named = _mm_or_si128(named, _mm_or_si128(is(x, '"'), is(x, '\\')));
    slash = _mm_or_si128(slash, is(x, '/'));
    angles = _mm_or_si128(angles, _mm_or_si128(_mm_or_si128(is(x, '<'), is(x, '>')), is(x, '&')));
  }
  const auto any = [](__m128i x) { return _mm_movemask_epi8(x) != 0; };
  kinds = (any(controls) || any(named) ? kNamed : 0) | (any(units) ? kUnit : 0) | (any(beyond) ? kBeyond : 0) |
          (any(slash) ? kSlash : 0) | (any(angles) ? kAngle : 0);
#endif
  for (; at < text.size(); ++at) kinds |= kQuoting.kinds[byteAt(text, at)];
  return kinds;
}

}  // namespace
}  // namespace ends

std::vector<unsigned> internal::quotingsOf(std::string_view text) {
  // What each style would escape in text: a style escapes something only
  // where text has it, and capitals tell only where a \u escape is made.
  const unsigned kinds = ends::kindsOf(text);
  const bool named = (kinds & ends::kNamed) != 0;
  const bool beyond = (kinds & ends::kBeyond) != 0;
  const bool controls = (kinds & ends::kUnit) != 0;
  const bool slash = (kinds & ends::kSlash) != 0;
  const bool angles = (kinds & ends::kAngle) != 0;
  std::vector<unsigned> out = {kAsItStands};
  for (unsigned style = 0; style < kAsItStands; ++style) {
    if (((style & kJSONAscii) && !beyond) || ((style & kJSONSlash) && !slash) || ((style & kJSONAngles) && !angles)) {
      continue;
    }
    const bool escapes = controls || (style & (kJSONAscii | kJSONAngles)) != 0;
    if ((style & kJSONCapitals) && !escapes) continue;
    // The plain style writes text as it stands where it escapes nothing.
    if (style == 0 && !named) continue;
    out.push_back(style);
  }
  return out;
}

namespace {

// How quoting writes the character of rune, whose bytes are character: to
// out where out is not null; how many bytes.
size_t quoteCharacter(unsigned quoting, std::string_view character, const text::DecodedRune& rune, std::string* out) {
  const unsigned char c = byteAt(character, 0);
  const bool valid = !(rune.rune == text::kRuneError && rune.size == 1);
  const auto cp = static_cast<uint32_t>(rune.rune);
  const char letter = ends::kQuoting.letters[c];
  if (quoting & internal::kAsItStands) {
    // the character as it stands
  } else if (letter != 0 && (c != '/' || (quoting & internal::kJSONSlash))) {
    if (out != nullptr) *out += {'\\', letter};
    return 2;
  } else if (valid && (cp < 0x20 || ((quoting & internal::kJSONAscii) && cp >= 0x7f) ||
                       ((quoting & internal::kJSONAngles) && (c == '<' || c == '>' || c == '&')))) {
    const size_t units = cp >= 0x10000 ? 2 : 1;
    if (out != nullptr) {
      const char* const digits = (quoting & internal::kJSONCapitals) ? "0123456789ABCDEF" : "0123456789abcdef";
      const auto unit = [&](uint32_t u) {
        *out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) *out += digits[u >> shift & 0xf];
      };
      if (units == 2) {
        unit(0xd800 + ((cp - 0x10000) >> 10));
        unit(0xdc00 + ((cp - 0x10000) & 0x3ff));
      } else {
        unit(cp);
      }
    }
    return 6 * units;
  }
  if (out != nullptr) out->append(character);
  return character.size();
}

// Calls f(its bytes, rune) for each character of text.
template <typename F>
void forEachCharacter(std::string_view text, F&& f) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = byteAt(text, i);
    const text::DecodedRune rune = c < 0x80 ? text::DecodedRune{c, 1} : text::DecodeRune(text.substr(i));
    f(text.substr(i, rune.size), rune);
    i += rune.size;
  }
}

}  // namespace

std::string internal::quotedAs(std::string_view text, unsigned quoting) {
  if (quoting & kAsItStands) return std::string(text);
  const unsigned kinds = ends::kindsOf(text);
  const unsigned escaped = ends::kNamed | ends::kUnit | ((quoting & kJSONAscii) ? ends::kBeyond : 0) |
                           ((quoting & kJSONSlash) ? ends::kSlash : 0) | ((quoting & kJSONAngles) ? ends::kAngle : 0);
  if ((kinds & escaped) == 0) return std::string(text);
  std::string out;
  out.reserve(ends::kMostQuotedBytes * text.size());
  forEachCharacter(text, [&](std::string_view character, const text::DecodedRune& rune) {
    quoteCharacter(quoting, character, rune, &out);
  });
  return out;
}

size_t internal::quotedLength(std::string_view text, unsigned quoting) {
  if (quoting & kAsItStands) return text.size();
  size_t length = 0;
  forEachCharacter(text, [&](std::string_view character, const text::DecodedRune& rune) {
    length += quoteCharacter(quoting, character, rune, nullptr);
  });
  return length;
}

std::vector<std::string> internal::quotedAsJSON(std::string_view text) {
  std::vector<std::string> out;
  for (const unsigned quoting : quotingsOf(text)) {
    std::string quoted = quotedAs(text, quoting);
    if (std::find(out.begin(), out.end(), quoted) == out.end()) out.push_back(std::move(quoted));
  }
  return out;
}

HeldForms::Ends::Keys& HeldForms::Ends::Keys::operator=(const Keys& other) {
  if (this == &other) return *this;
  slotBits = other.slotBits;
  count = other.count;
  filter = other.filter;
  filterBits = other.filterBits;
  blocks.clear();
  const size_t blockSlots = std::min(other.Size(), kBlockSlots);
  for (const auto& block : other.blocks) {
    blocks.push_back(std::make_unique<Slot[]>(blockSlots));
    std::copy(block.get(), block.get() + blockSlots, blocks.back().get());
  }
  return *this;
}

void HeldForms::Ends::Keys::makeBlocks() {
  const size_t size = size_t{1} << slotBits;
  blocks.resize(std::max<size_t>(1, size / kBlockSlots));
  for (auto& block : blocks) block = std::make_unique<Slot[]>(std::min(size, kBlockSlots));
}

void HeldForms::Ends::Keys::place(const Slot& slot) {
  const size_t mask = Size() - 1;
  size_t i = slot.hash >> (32 - slotBits);
  while (At(i).used) i = (i + 1) & mask;
  blocks[i >> kBlockBits][i & (kBlockSlots - 1)] = slot;
}

void HeldForms::Ends::Keys::filterHolds(uint32_t hash) {
  const uint32_t bit = hash >> (32 - filterBits);
  filter[bit >> 6] |= uint64_t{1} << (bit & 63);
}

bool HeldForms::Ends::Keys::Hold(uint64_t key, Slot slot) {
  using namespace ends;
  slot.hash = hashOf(key);
  slot.used = true;
  size_t same = 0;
  if (!blocks.empty()) {
    const size_t mask = Size() - 1;
    for (size_t i = slot.hash >> (32 - slotBits); At(i).used; i = (i + 1) & mask) {
      const Slot& held = At(i);
      if (held.hash != slot.hash) continue;
      if (held.value == slot.value && held.kind == slot.kind && held.offset == slot.offset) return false;
      if (++same >= kMostAKey) return false;
    }
  }
  ++count;
  // The table is made twice as large where it would be more than three
  // quarters full, and the filter where it would have fewer bits than
  // kKeySpread a key: each a few times only.
  if (4 * count > 3 * Size()) {
    const size_t heldSlots = std::min(Size(), kBlockSlots);
    std::vector<std::unique_ptr<Slot[]>> held = std::move(blocks);
    slotBits = std::max<uint32_t>(slotBits + 1, 8);
    makeBlocks();
    for (auto& block : held) {
      for (size_t k = 0; k < heldSlots; ++k) {
        if (block[k].used) place(block[k]);
      }
    }
  }
  place(slot);
  if (count * kKeySpread > (size_t{1} << filterBits) && filterBits < 24) {
    while (filterBits < 24 && (size_t{1} << filterBits) < 2 * kKeySpread * count) ++filterBits;
    filterBits = std::max<uint32_t>(filterBits, 12);
    filter.assign((size_t{1} << filterBits) / 64, 0);
    for (size_t i = 0; i < Size(); ++i) {
      if (At(i).used) filterHolds(At(i).hash);
    }
  } else {
    filterHolds(slot.hash);
  }
  return true;
}

bool HeldForms::Ends::Keys::Crowded(uint64_t key) const {
  using namespace ends;
  if (blocks.empty()) return false;
  const uint32_t hash = hashOf(key);
  const size_t mask = Size() - 1;
  size_t same = 0;
  for (size_t i = hash >> (32 - slotBits); At(i).used; i = (i + 1) & mask) {
    if (At(i).hash == hash && ++same >= kMostAKey) return true;
  }
  return false;
}

template <typename Found>
void HeldForms::Ends::Keys::ForEach(std::string_view text, size_t at, Found&& found) const {
  using namespace ends;
  const uint32_t hash = hashOf(keyAt(text.data() + at));
  const uint32_t bit = hash >> (32 - filterBits);
  if (!((filter[bit >> 6] >> (bit & 63)) & 1)) return;
  const size_t mask = Size() - 1;
  for (size_t i = hash >> (32 - slotBits); At(i).used; i = (i + 1) & mask) {
    if (At(i).hash == hash) found(At(i));
  }
}

HeldForms::Ends::Ends(const Ends& other) {
  other.keyWaiting();
  *this = other;
}

void HeldForms::Ends::Add(std::span<const std::string_view> values) {
  // No search reads this one (see above): the count needs no lock.
  for (const std::string_view value : values) {
    if (value.size() < SecretRegistry::kCutBytes) continue;
    values_.push_back(value);
    shortest_ = std::min(shortest_, std::max(SecretRegistry::kCutBytes, (value.size() + 1) / 2));
  }
  lazily_.count.store(values_.size() - keyPlaces_.size(), std::memory_order_release);
}

void HeldForms::Ends::keyWaiting() const {
  if (lazily_.count.load(std::memory_order_acquire) == 0) return;
  const std::lock_guard lock(lazily_.keying);
  if (lazily_.count.load(std::memory_order_relaxed) == 0) return;
  // Every Ends is made as one that changes (the registry's, or a copy of
  // it), and only here while searches read it, under the lock. A key that
  // fails leaves the values waiting, to be keyed again.
  auto& self = const_cast<Ends&>(*this);
  self.key();
  lazily_.count.store(0, std::memory_order_release);
}

void HeldForms::Ends::key() {
  using namespace ends;
  static_assert(kKeyedBytes < SecretRegistry::kCutBytes);
  if (pairs_.empty()) {
    wide_ = internal::hasWide();
    for (const auto& pair : kEllipsisBegins) addPair(pairs_, pairTables_, kFewPairs, pair);
  }
  // A value is keyed once its place is (keyPlaces_): one whose keys failed
  // is keyed again, its keys held already holding nothing more.
  for (size_t i = keyPlaces_.size(); i < values_.size(); ++i) {
    const std::string_view value = values_[i];
    const auto index = static_cast<uint32_t>(i);
    const std::vector<unsigned> quotings = quotingsOf(value);
    plain_.resize(i);
    plain_.push_back(quotings.size() == 1);
    const Halves halves = halvesOf(value);
    const bool ends = value.size() <= SecretRegistry::kMaxFormBytes;
    if (ends) longest_ = std::max(longest_, value.size());
    // Where the keys of each half begin: at the pair of bytes inside it (its
    // keys' bytes with it) that ordinary text holds least and that few
    // values begin a key with already, so that where the text is read for
    // their first two bytes, few places are read further; nearer the other
    // half first, where values of one kind that begin (or end) alike
    // differ. The keys of a half are its keys at kStride places from there,
    // away from the value's end.
    const auto crowded = [&](size_t at) { return halves_.Crowded(keyAt(value.data() + at)); };
    // A value of kCutBytes is never cut short alone: it has no halves; nor
    // one whose last half has no room for a key between whole characters.
    const size_t lastFirstPlace = endOf(value, halves.lastBegin + kStride - 1);
    const size_t lastLastPlace = startOf(value, value.size() - kKeyBytes);
    const bool keyed = halves.firstEnd < value.size() && lastFirstPlace <= lastLastPlace;
    const size_t firstKey =
        keyed ? keyPlaceIn(value, 0, startOf(value, halves.firstEnd - kKeyedBytes), halves.firstEnd, crowded) : 0;
    const size_t lastKey =
        keyed ? keyPlaceIn(value, lastFirstPlace, lastLastPlace, halves.lastBegin, crowded) : kStride;
    const size_t lastFrom = startOf(value, lastKey - (kStride - 1));
    // The keys a quoting writes as another did are held already: most
    // quotings escape nothing of the few bytes a key is made of.
    std::vector<std::pair<std::string, size_t>> firsts;
    std::vector<std::pair<std::string, size_t>> lasts;
    std::vector<std::pair<uint64_t, uint64_t>> endKeys;
    const auto isNew = [](auto& seen, auto&& key) {
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) return false;
      seen.push_back(std::move(key));
      return true;
    };
    for (const unsigned quoting : quotings) {
      if (keyed) {
        std::string first = quotedAs(value.substr(firstKey, endOf(value, firstKey + kKeyedBytes) - firstKey), quoting);
        std::string last = quotedAs(value.substr(lastFrom, endOf(value, lastKey + kKeyBytes) - lastFrom), quoting);
        const size_t lastAt = quotedLength(value.substr(lastFrom, lastKey - lastFrom), quoting);
        const bool newFirst = isNew(firsts, std::pair(std::move(first), size_t{0}));
        const bool newLast = isNew(lasts, std::pair(std::move(last), lastAt));
        const std::string& firstKeyed = firsts.back().first;
        const std::string& lastKeyed = lasts.back().first;
        for (size_t k = 0; k < kStride && (newFirst || newLast); ++k) {
          const auto offset = static_cast<uint8_t>(k);
          if (newFirst && halves_.Hold(keyAt(firstKeyed.data() + k), {0, index, kFirstHalf, offset})) {
            holdPair(firstKeyed.data() + k, k);
          }
          if (newLast && halves_.Hold(keyAt(lastKeyed.data() + lastAt - k), {0, index, kLastHalf, offset})) {
            holdPair(lastKeyed.data() + lastAt - k, k);
          }
        }
      }
      if (ends) {
        const std::string begins = quotedAs(value.substr(0, endOf(value, kKeyBytes)), quoting);
        const std::string finishes = quotedAs(value.substr(startOf(value, value.size() - kKeyBytes)), quoting);
        const uint64_t beginsKey = keyAt(begins.data());
        const uint64_t finishesKey = keyAt(finishes.data() + finishes.size() - kKeyBytes);
        // The first bytes of the keys around an ellipsis, while they are few.
        for (const auto& [held, c] : {std::pair{&firstsBegin_, begins[0]},
                                       std::pair{&lastsBegin_, finishes[finishes.size() - kKeyBytes]}}) {
          if (held->size() <= kFewBegins && held->find(c) == std::string::npos) *held += c;
        }
        if (isNew(endKeys, std::pair(beginsKey, finishesKey))) {
          ends_.Hold(beginsKey, {0, index, kFirst, 0});
          ends_.Hold(finishesKey, {0, index, kLast, 0});
        }
      }
    }
    keyPlaces_.push_back({static_cast<uint32_t>(firstKey), static_cast<uint32_t>(lastKey)});
  }
}

void HeldForms::Ends::holdPair(const char* key, size_t offset) {
  using namespace ends;
  if (offset != 0) return;
  const auto first = static_cast<unsigned char>(key[0]);
  const auto second = static_cast<unsigned char>(key[1]);
  const uint32_t pairBit = uint32_t{first} | uint32_t{second} << 8;
  pairBits_[pairBit >> 6] |= uint64_t{1} << (pairBit & 63);
  addPair(pairs_, pairTables_, kFewPairs, {first, second});
}

void HeldForms::Ends::head(std::string_view text, size_t at, size_t limit, std::string_view value,
                           SecretRuns& runs) const {
  using namespace ends;
  // As it stands: how far the text goes on as the value.
  const size_t most = std::min(value.size(), limit - at);
  size_t same = 0;
  while (same < most && text[at + same] == value[same]) ++same;
  // The whole value: its forms find it.
  if (same == value.size()) return;
  std::vector<Place> places;
  for (size_t end = at + same; end - at >= SecretRegistry::kCutPieceBytes; --end) {
    places.push_back({end - at, end});
    if (isWordByte(byteAt(text, end - 1))) break;
  }
  if (cutPiece(text, at, limit, value, kNoEscapes, false, places, runs)) return;
  // Read with a JSON text's escapes, where one may stand among them.
  if (!holdsBackslash(text, at, std::min(limit, at + same + 1))) return;
  readAsBeginning(text.substr(0, limit), at, value, kJSONEscapes, places);
  if (!places.empty() && places.back().read == value.size()) return;
  std::reverse(places.begin(), places.end());
  for (size_t k = 0; k < places.size(); ++k) {
    if (isWordByte(byteAt(text, places[k].at - 1))) places.resize(k + 1);
  }
  cutPiece(text, at, limit, value, kJSONEscapes, false, places, runs);
}


void HeldForms::Ends::tail(std::string_view text, size_t start, size_t end, std::string_view value,
                           SecretRuns& runs) const {
  using namespace ends;
  // As it stands: how far back the text is the value's end.
  const size_t most = std::min(value.size(), end - start);
  size_t same = 0;
  while (same < most && text[end - 1 - same] == value[value.size() - 1 - same]) ++same;
  if (same == value.size()) return;
  std::vector<Place> places;
  for (size_t begin = end - same; end - begin >= SecretRegistry::kCutPieceBytes; ++begin) {
    places.push_back({end - begin, begin});
    if (isWordByte(byteAt(text, begin))) break;
  }
  if (cutPiece(text, end, start, value, kNoEscapes, true, places, runs)) return;
  // Read with a JSON text's escapes, where one may stand among them (an
  // escape ends a dozen bytes after its backslash at most).
  const size_t before = end - same;
  if (!holdsBackslash(text, std::max(start, before > kMostQuotedBytes * 2 ? before - kMostQuotedBytes * 2 : 0), end)) {
    return;
  }
  const size_t reach = kMostQuotedBytes * value.size();
  std::string bytes;
  readSpan(text, std::max(start, end > reach ? end - reach : 0), end, kJSONEscapes, bytes, places);
  same = 0;
  while (same < bytes.size() && same < value.size() && bytes[bytes.size() - 1 - same] == value[value.size() - 1 - same]) {
    ++same;
  }
  if (same == value.size()) return;
  std::vector<Place> pieces;
  for (const Place& p : places) {
    if (bytes.size() - p.read > same || p.at >= end) continue;
    pieces.push_back({bytes.size() - p.read, p.at});
    if (isWordByte(byteAt(text, p.at))) break;
  }
  cutPiece(text, end, start, value, kJSONEscapes, true, pieces, runs);
}


// The places of [from, to) of a text where a key of a value's first bytes
// (kFirst) or of its last (kLast) stands, its bytes compared, for the one
// text Find reads: the reach around each ellipsis is read where no ellipsis
// before read it, so that a text dense in ellipses reads each place once,
// and a key of the same hash costs it once, not once for each ellipsis
// within the reach of the longest value.
struct HeldForms::Ends::EndsNear {
  struct Places {
    size_t from = 0;
    size_t to = 0;
    // The places of kFirst's keys, and of kLast's.
    std::array<std::vector<size_t>, 2> at;
  };
  // Where the keys of both kinds begin with many bytes, every place is
  // looked up, and one lookup tells both kinds: they are read together, into
  // firsts; else each kind apart, the few bytes of each found on their own.
  bool together = false;
  Places firsts;
  Places lasts;

  static size_t index(Kind kind) { return kind == kFirst ? 0 : 1; }
  Places& of(Kind kind) { return together || kind == kFirst ? firsts : lasts; }
  const Places& of(Kind kind) const { return together || kind == kFirst ? firsts : lasts; }

  // The places of kind in [from, to), in order, read where they were not:
  // scan(from, to, out) appends those of [from, to) to out, in order. The
  // text is read kAhead bytes further at least (up to limit), so that the
  // ellipses of a dense text read it in long runs, not a few bytes each.
  static constexpr size_t kAhead = 4096;
  template <typename Scan>
  std::span<const size_t> In(Kind kind, size_t from, size_t to, size_t limit, Scan&& scan) {
    if (from >= to) return {};
    Places& p = of(kind);
    const size_t k = index(kind);
    if (p.from < p.to && p.from <= from && to <= p.to) return within(p.at[k], from, to);
    if (p.from == p.to || to < p.from || from > p.to) {
      for (auto& at : p.at) at.clear();
      p.from = p.to = from;
    }
    if (from < p.from) {
      std::array<std::vector<size_t>, 2> before;
      scan(from, p.from, before);
      for (size_t i = 0; i < 2; ++i) {
        before[i].insert(before[i].end(), p.at[i].begin(), p.at[i].end());
        p.at[i] = std::move(before[i]);
      }
      p.from = from;
    }
    if (p.to < to) {
      const size_t ahead = std::max(to, std::min(limit, p.to + kAhead));
      scan(p.to, ahead, p.at);
      p.to = ahead;
    }
    return within(p.at[k], from, to);
  }
  // Whether both kinds were read around [begin, end) as far as reach (and
  // the blanks beside it) and neither stands there: most ellipses of a
  // dense text are passed so.
  bool NoneNear(size_t begin, size_t end, size_t reach, size_t limit) const {
    const auto none = [](const Places& p, const std::vector<size_t>& at, size_t from, size_t to) {
      return p.from < p.to && p.from <= from && to <= p.to && (at.empty() || within(at, from, to).empty());
    };
    const size_t most = ends::kMostBeside + reach;
    return none(of(kFirst), of(kFirst).at[0], begin > most ? begin - most : 0, begin) &&
           none(of(kLast), of(kLast).at[1], end, std::min(limit, end + most));
  }
  static std::span<const size_t> within(const std::vector<size_t>& at, size_t from, size_t to) {
    if (at.empty()) return {};
    const auto first = std::lower_bound(at.begin(), at.end(), from);
    const auto last = std::lower_bound(first, at.end(), to);
    return {first, last};
  }
};

bool HeldForms::Ends::endKeyAt(std::string_view text, size_t at, const Slot& slot) const {
  using namespace ends;
  const std::string_view value = values_[slot.value];
  const std::string_view end =
      slot.kind == kFirst ? value.substr(0, endOf(value, kKeyBytes)) : value.substr(startOf(value, value.size() - kKeyBytes));
  for (const unsigned quoting : quotingsOf(value)) {
    const std::string quoted = quotedAs(end, quoting);
    const std::string_view key = std::string_view(quoted).substr(slot.kind == kFirst ? 0 : quoted.size() - kKeyBytes, kKeyBytes);
    if (text.substr(at, kKeyBytes) == key) return true;
  }
  return false;
}

void HeldForms::Ends::aroundEllipsis(std::string_view text, size_t begin, size_t end, EndsNear& near,
                                     SecretRuns& runs) const {
  using namespace ends;
  size_t before = begin;
  while (before > 0 && begin - before < kMostBeside && isBlank(byteAt(text, before - 1))) --before;
  size_t after = end;
  while (after < text.size() && after - end < kMostBeside && isBlank(byteAt(text, after))) ++after;
  const size_t reach = kMostQuotedBytes * longest_;
  const auto keyedAs = [&](Kind kind) {
    return [&, kind](size_t from, size_t to, std::array<std::vector<size_t>, 2>& found) {
      if (near.together) {
        for (size_t at = from; at < to; ++at) {
          bool first = false, last = false;
          ends_.ForEach(text, at, [&](const Slot& slot) {
            if (slot.kind == kFirst) first = first || endKeyAt(text, at, slot);
            if (slot.kind == kLast) last = last || endKeyAt(text, at, slot);
          });
          if (first) found[0].push_back(at);
          if (last) found[1].push_back(at);
        }
        return;
      }
      std::vector<size_t>& out = found[EndsNear::index(kind)];
      const auto keyed = [&](size_t at) {
        bool held = false;
        ends_.ForEach(text, at, [&](const Slot& slot) { held = held || (slot.kind == kind && endKeyAt(text, at, slot)); });
        return held;
      };
      // Where the keys begin with few bytes (a token, a request's values),
      // only the places of those bytes are read, each found 16 or 32 at once.
      const std::string& begins = kind == kFirst ? firstsBegin_ : lastsBegin_;
      if (begins.size() > kFewBegins) {
        for (size_t at = from; at < to; ++at) {
          if (keyed(at)) out.push_back(at);
        }
        return;
      }
      const size_t had = out.size();
      for (const char c : begins) {
        for (const void* at = std::memchr(text.data() + from, c, to - from); at != nullptr;) {
          const auto place = static_cast<size_t>(static_cast<const char*>(at) - text.data());
          if (keyed(place)) out.push_back(place);
          at = place + 1 < to ? std::memchr(text.data() + place + 1, c, to - place - 1) : nullptr;
        }
      }
      std::sort(out.begin() + static_cast<std::ptrdiff_t>(had), out.end());
    };
  };
  // The places where a key may begin.
  const size_t keyPlaces = text.size() >= kKeyBytes ? text.size() - kKeyBytes + 1 : 0;
  const size_t firstsFrom = before > reach ? before - reach : 0;
  const size_t firstsTo = before >= kKeyBytes ? before - kKeyBytes + 1 : 0;
  const size_t lastsTo = std::min(keyPlaces, after + reach);
  // Read together, both kinds' places are in the same lists, which reading
  // further would move: the reach of both is read first, so that neither
  // list changes while its places are read.
  if (near.together) near.In(kFirst, std::min(firstsFrom, after), std::max(firstsTo, lastsTo), keyPlaces, keyedAs(kFirst));
  const std::span<const size_t> firsts = near.In(kFirst, firstsFrom, firstsTo, keyPlaces, keyedAs(kFirst));
  const std::span<const size_t> lasts = near.In(kLast, after, lastsTo, keyPlaces, keyedAs(kLast));
  // Most ellipses have no key of a value's first or last bytes within reach.
  if (firsts.empty() && lasts.empty()) return;
  // Of the values whose beginning ends before it and whose end begins
  // after it, each piece of four bytes or more, both long enough together.
  const auto hide = [&](std::string_view value, size_t head, size_t from, size_t tail, size_t to) {
    if (head >= SecretRegistry::kCutPieceBytes && tail >= SecretRegistry::kCutPieceBytes &&
        longEnough(head + tail, value.size())) {
      runs.emplace_back(from, to);
    }
  };
  std::vector<Place> places;
  std::string bytes;
  for (auto it = firsts.rbegin(); it != firsts.rend(); ++it) {
    const size_t at = *it;
    ends_.ForEach(text, at, [&](const Slot& slot) {
      if (slot.kind != kFirst) return;
      const std::string_view value = values_[slot.value];
      for (const unsigned escapes : {kNoEscapes, kJSONEscapes}) {
        readAsBeginning(text.substr(0, before), at, value, escapes, places);
        if (places.empty() || places.back().at != before) continue;
        size_t tailEnd = 0;
        const size_t tail = endAfter(text, after, value, escapes, tailEnd);
        hide(value, places.back().read, at, tail, tailEnd);
        return;
      }
    });
  }
  for (const size_t at : lasts) {
    ends_.ForEach(text, at, [&](const Slot& slot) {
      if (slot.kind != kLast) return;
      const std::string_view value = values_[slot.value];
      for (const unsigned escapes : {kNoEscapes, kJSONEscapes}) {
        readSpan(text, after, at + kKeyBytes, escapes, bytes, places);
        if (bytes.size() >= value.size() || !value.ends_with(bytes)) continue;
        size_t headBegin = 0;
        const size_t head = beginningBefore(text, before, value, escapes, headBegin);
        hide(value, head, headBegin, bytes.size(), at + kKeyBytes);
        return;
      }
    });
  }
}

void HeldForms::Ends::Find(std::string_view text, QuotedSpans quoted, SecretRuns& runs) const {
  using namespace ends;
  if (text.size() < shortest_) return;
  keyWaiting();
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t places = text.size() - kKeyBytes + 1;
  // The pieces whose halves' keys stand at a place: every key, or those at
  // offset 0 only. Where the value reads otherwise in some quoting, the
  // half it keys may stand in the text as each of them writes it.
  const auto visit = [&](size_t at, bool everyOffset) {
    halves_.ForEach(text, at, [&](const Slot& slot) {
      if (slot.offset != 0 && !everyOffset) return;
      const std::string_view value = values_[slot.value];
      const auto [firstKey, lastKey] = keyPlaces_[slot.value];
      if (slot.kind == kFirstHalf) {
        // The key stands slot.offset bytes after where the text holds the
        // value's bytes from firstKey.
        if (at < slot.offset) return;
        for (const size_t length : quotedLengths(value, value.substr(0, firstKey), plain_[slot.value])) {
          if (at - slot.offset < length) continue;
          const size_t begin = at - slot.offset - length;
          head(text, begin, quotedEnd(quoted, begin, text.size()), value, runs);
        }
      } else {
        // ... slot.offset bytes before where it holds them from lastKey.
        for (const size_t length : quotedLengths(value, value.substr(lastKey), plain_[slot.value])) {
          const size_t end = at + slot.offset + length;
          if (end <= text.size()) tail(text, quotedStart(quoted, end), end, value, runs);
        }
      }
    });
  };
  EndsNear near;
  near.together = firstsBegin_.size() > kFewBegins && lastsBegin_.size() > kFewBegins;
  const size_t keyPlaces = text.size() >= kKeyBytes ? text.size() - kKeyBytes + 1 : 0;
  // An ellipsis, where it begins: three dots or more (the first of them),
  // "…" (the first of a run), JSON's "\u2026".
  const auto ellipsis = [&](size_t at) {
    if (!ellipsisBeginsAt(text, at)) return;
    if (at > 0 && (bytes[at] == '.' || bytes[at] == 0xe2) && mayEndEllipsis(bytes[at - 1]) &&
        ellipsisBefore(text, at) != 0) {
      return;
    }
    // Most ellipses are one run of three dots or one "…", which no byte
    // of another follows.
    const size_t first = bytes[at] == '.' || bytes[at] == 0xe2 ? 3 : kEscapedEllipsis.size();
    const bool alone = at + first < text.size() && bytes[at + first] != '.' && bytes[at + first] != 0xe2 &&
                       bytes[at + first] != '\\';
    const size_t end = at + (alone ? first : ellipsisAt(text, at));
    if (!near.NoneNear(at, end, kMostQuotedBytes * longest_, keyPlaces)) aroundEllipsis(text, at, end, near, runs);
  };
#if defined(__x86_64__)
  if (pairs_.size() <= kFewPairs && wide_) {
    // Every place whose pair begins a key of a half at offset 0, or an
    // ellipsis. The tables hold a few pairs in each of their bits: a place
    // they find is asked of the pairs themselves.
    forEachPair(pairTables_, bytes, text.size() - 1, [&](size_t place) {
      if (place < places && pairAt(pairBits_, bytes, place)) visit(place, false);
      if (pairAt(kEllipsisPairs, bytes, place)) ellipsis(place);
    });
    return;
  }
#endif
  // Every kStride-th place, for the keys at every offset; and each ellipsis.
  for (size_t at = 0; at < places; at += kStride) visit(at, true);
  for (const char first : {'.', '\xe2', '\\'}) {
    for (const void* found = std::memchr(bytes, first, text.size()); found != nullptr;) {
      const auto at = static_cast<size_t>(static_cast<const unsigned char*>(found) - bytes);
      if (at + 1 < text.size() && pairAt(kEllipsisPairs, bytes, at)) ellipsis(at);
      found = std::memchr(bytes + at + 1, first, text.size() - at - 1);
    }
  }
}

}  // namespace tarvix::secrets
