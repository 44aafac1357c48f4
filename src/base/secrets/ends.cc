#include "base/secrets/ends.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/secrets/escapes.h"
#include "base/secrets/search_wide.h"
#include "base/text/utf8.h"

namespace tarvix::secrets {

using internal::byteAt;
using internal::decodeAt;
using internal::Decoded;
using internal::isBlank;

// Named apart: the sources of the library may be compiled as one.
namespace ends {
namespace {

constexpr size_t kKeyBytes = 8;
// The bytes of a value's ends its keys are made of: a writer makes as many
// of them at least, whole characters.
constexpr size_t kEndBytes = 8;
// The most bytes a JSON writer makes of one byte of a value ("\u001b").
constexpr size_t kMostQuotedBytes = 6;
// The most bytes of white space, quotes and brackets read beside a run for
// where the text cuts it.
constexpr size_t kMostBeside = 64;
// How a run is read: as it stands, or with the backslash escapes of a JSON
// text (and of C, Go and Python quoting) read.
constexpr unsigned kAsItStands = 0;
constexpr unsigned kJSONEscapes = internal::kBackslash;

constexpr std::string_view kEllipsis = "\xe2\x80\xa6";
constexpr std::string_view kEscapedEllipsis = "\\u2026";
constexpr std::string_view kTruncated = "[truncated]";

uint64_t keyAt(const char* at) {
  uint64_t key = 0;
  std::memcpy(&key, at, sizeof key);
  return key;
}

uint64_t filterBit(uint64_t key, uint32_t shift) { return (key * 0x9e3779b97f4a7c15) >> shift; }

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
    if (dots >= 3) {
      i += dots;
    } else if (text.substr(i, kEllipsis.size()) == kEllipsis) {
      i += kEllipsis.size();
    } else if (holdsWord(text, i, kEscapedEllipsis)) {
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
    if (dots >= 3) {
      i -= dots;
    } else if (i >= kEllipsis.size() && text.substr(i - kEllipsis.size(), kEllipsis.size()) == kEllipsis) {
      i -= kEllipsis.size();
    } else if (i >= kEscapedEllipsis.size() && holdsWord(text, i - kEscapedEllipsis.size(), kEscapedEllipsis)) {
      i -= kEscapedEllipsis.size();
    } else {
      return at - i;
    }
  }
}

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
// text or a line without them (a blank line: the end of a paragraph).
Cut cutAfter(std::string_view text, size_t at) {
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
  for (i = at; i < text.size(); ++i) {
    if (i - at >= kMostBeside) return {};
    const unsigned char c = byteAt(text, i);
    if (c == '\n') {
      if (broken && emptyLine) return {true};
      broken = emptyLine = true;
    } else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\'')) {
      ++i;
      emptyLine = false;
    } else if (closes(c)) {
      emptyLine = false;
    } else if (!isBlank(c) && c != '\r') {
      return {};
    }
  }
  return {true};
}

// How the text cuts a run that begins at text[at]: an ellipsis or
// "[truncated]" before it, blanks between; or, past white space and
// opening quotes and brackets, the start of the text or of a paragraph, or
// a label's or key's ":" or "=" (the message after "Warning: " or a
// status's "desc = ", the value of "token=" or of a JSON key).
Cut cutBefore(std::string_view text, size_t at) {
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
  for (i = at; i > 0; --i) {
    if (at - i >= kMostBeside) return {};
    const unsigned char c = byteAt(text, i - 1);
    if (c == ':' || c == '=') return {true};
    if (c == '\n') {
      if (broken && emptyLine) return {true};
      broken = emptyLine = true;
    } else if (opens(c)) {
      if ((c == '"' || c == '\'') && i >= 2 && text[i - 2] == '\\') --i;
      emptyLine = false;
    } else if (!isBlank(c) && c != '\r') {
      return {};
    }
  }
  return {true};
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
// that end at `from`, of a tail), read with escapes, the longest first.
bool cutPiece(std::string_view text, size_t from, std::string_view value, unsigned escapes, bool tail,
              const std::vector<Place>& places, SecretRuns& runs) {
  for (const Place& p : places) {
    if (p.read < SecretRegistry::kCutPieceBytes) break;
    const Cut cut = tail ? cutBefore(text, p.at) : cutAfter(text, p.at);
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
  const auto each = [&](uint32_t found, size_t from) {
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
  for (; at < places; ++at) {
    const unsigned char a = bytes[at];
    const unsigned char b = bytes[at + 1];
    if (t.firstLows[a & 15] & t.firstHighs[a >> 4] & t.secondLows[b & 15] & t.secondHighs[b >> 4]) visit(at);
  }
}
#endif

}  // namespace
}  // namespace ends

std::vector<std::string> internal::quotedAsJSON(std::string_view text) {
  using namespace ends;
  std::vector<std::string> out = {std::string(text)};
  // Most values (a token, a key) read the same in every way.
  const bool plain = std::all_of(text.begin(), text.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '/' && c != '<' && c != '>' && c != '&';
  });
  if (plain) return out;
  enum Style : unsigned { kAscii = 1, kCapitals = 2, kSlash = 4, kAngles = 8, kStyles = 16 };
  static constexpr std::string_view kNamed = "\"\\/\b\f\n\r\t";
  static constexpr std::string_view kLetters = "\"\\/bfnrt";
  // Only the styles that change how text reads: the others would make the
  // same text again.
  unsigned styles = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x7f) styles |= kAscii | kCapitals;
    if (c < 0x20 && kNamed.find(static_cast<char>(c)) == std::string_view::npos) styles |= kCapitals;
    if (c == '/') styles |= kSlash;
    if (c == '<' || c == '>' || c == '&') styles |= kAngles | kCapitals;
  }
  for (unsigned style = 0; style < kStyles; ++style) {
    if ((style & ~styles) != 0) continue;
    const char* const digits = (style & kCapitals) ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string quoted;
    quoted.reserve(kMostQuotedBytes * text.size());
    const auto unit = [&](uint32_t u) {
      quoted += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) quoted += digits[u >> shift & 0xf];
    };
    for (size_t i = 0; i < text.size();) {
      const unsigned char c = byteAt(text, i);
      const text::DecodedRune rune = c < 0x80 ? text::DecodedRune{c, 1} : text::DecodeRune(text.substr(i));
      const bool valid = !(rune.rune == text::kRuneError && rune.size == 1);
      const auto cp = static_cast<uint32_t>(rune.rune);
      i += rune.size;
      const size_t named = kNamed.find(static_cast<char>(c));
      if (named != std::string_view::npos && (c != '/' || (style & kSlash))) {
        quoted += '\\';
        quoted += kLetters[named];
      } else if (valid && (cp < 0x20 || ((style & kAscii) && cp >= 0x7f) ||
                           ((style & kAngles) && (c == '<' || c == '>' || c == '&')))) {
        if (cp >= 0x10000) {
          unit(0xd800 + ((cp - 0x10000) >> 10));
          unit(0xdc00 + ((cp - 0x10000) & 0x3ff));
        } else {
          unit(cp);
        }
      } else {
        quoted.append(text.substr(i - rune.size, rune.size));
      }
    }
    if (std::find(out.begin(), out.end(), quoted) == out.end()) out.push_back(std::move(quoted));
  }
  return out;
}

void HeldForms::Ends::hold(uint64_t key, Key at) {
  using namespace ends;
  byKey_.emplace(key, at);
  // The key's bytes as they stand in the text.
  std::array<unsigned char, kKeyBytes> bytes{};
  std::memcpy(bytes.data(), &key, kKeyBytes);
  firsts_[bytes[0]] = true;
  if (pairs_.size() <= kFewPairs) {
    const std::array<unsigned char, 2> pair = {bytes[0], bytes[1]};
    if (std::find(pairs_.begin(), pairs_.end(), pair) == pairs_.end()) {
      const auto bit = static_cast<unsigned char>(1u << (pairs_.size() % 8));
      pairs_.push_back(pair);
      pairTables_.firstLows[pair[0] & 15] |= bit;
      pairTables_.firstHighs[pair[0] >> 4] |= bit;
      pairTables_.secondLows[pair[1] & 15] |= bit;
      pairTables_.secondHighs[pair[1] >> 4] |= bit;
    }
  }
  const size_t keys = byKey_.size();
  if (keys * kKeySpread <= 64 * filter_.size()) {
    const uint64_t bit = filterBit(key, filterShift_);
    filter_[bit >> 6] |= uint64_t{1} << (bit & 63);
    return;
  }
  // Twice the bits it needs, so that it is made again a few times only.
  uint32_t bits = 12;
  while (bits < 24 && (size_t{1} << bits) < 2 * kKeySpread * keys) ++bits;
  if ((size_t{1} << bits) == 64 * filter_.size()) {
    const uint64_t bit = filterBit(key, filterShift_);
    filter_[bit >> 6] |= uint64_t{1} << (bit & 63);
    return;
  }
  filter_.assign((size_t{1} << bits) / 64, 0);
  filterShift_ = 64 - bits;
  for (const auto& [k, unused] : byKey_) {
    const uint64_t bit = filterBit(k, filterShift_);
    filter_[bit >> 6] |= uint64_t{1} << (bit & 63);
  }
}

void HeldForms::Ends::Add(std::span<const std::string_view> values) {
  using namespace ends;
  static_assert(kKeyBytes <= SecretRegistry::kCutBytes);
  std::vector<uint64_t> heads;
  std::vector<uint64_t> tails;
  for (const std::string_view value : values) {
    if (value.size() < SecretRegistry::kCutBytes) continue;
    const auto index = static_cast<uint32_t>(values_.size());
    values_.push_back(value);
    // Its first and last bytes, whole characters, in every way of quoting.
    size_t headEnd = std::min(value.size(), kEndBytes);
    while (headEnd < value.size() && isContinuation(byteAt(value, headEnd))) ++headEnd;
    size_t tailBegin = value.size() - std::min(value.size(), kEndBytes);
    while (tailBegin > 0 && isContinuation(byteAt(value, tailBegin))) --tailBegin;
    heads.clear();
    tails.clear();
    for (const std::string& quoted : internal::quotedAsJSON(value.substr(0, headEnd))) {
      if (quoted.size() >= kKeyBytes) heads.push_back(keyAt(quoted.data()));
    }
    for (const std::string& quoted : internal::quotedAsJSON(value.substr(tailBegin))) {
      if (quoted.size() >= kKeyBytes) tails.push_back(keyAt(quoted.data() + quoted.size() - kKeyBytes));
    }
    for (std::vector<uint64_t>* keys : {&heads, &tails}) {
      std::sort(keys->begin(), keys->end());
      keys->erase(std::unique(keys->begin(), keys->end()), keys->end());
      for (const uint64_t key : *keys) hold(key, {index, keys == &tails});
    }
  }
}

void HeldForms::Ends::head(std::string_view text, size_t at, std::string_view value, SecretRuns& runs) const {
  using namespace ends;
  // As it stands: how far the text goes on as the value.
  const size_t most = std::min(value.size(), text.size() - at);
  size_t same = 0;
  while (same < most && text[at + same] == value[same]) ++same;
  // The whole value: its forms find it.
  if (same == value.size()) return;
  std::vector<Place> places;
  for (size_t end = at + same; end - at >= SecretRegistry::kCutPieceBytes; --end) {
    places.push_back({end - at, end});
    if (isWordByte(byteAt(text, end - 1))) break;
  }
  if (cutPiece(text, at, value, kAsItStands, false, places, runs)) return;
  // Read with a JSON text's escapes, where one may stand among them.
  if (!holdsBackslash(text, at, at + same + 1)) return;
  readAsBeginning(text, at, value, kJSONEscapes, places);
  if (!places.empty() && places.back().read == value.size()) return;
  std::reverse(places.begin(), places.end());
  for (size_t k = 0; k < places.size(); ++k) {
    if (isWordByte(byteAt(text, places[k].at - 1))) places.resize(k + 1);
  }
  cutPiece(text, at, value, kJSONEscapes, false, places, runs);
}


void HeldForms::Ends::tail(std::string_view text, size_t end, std::string_view value, SecretRuns& runs) const {
  using namespace ends;
  // As it stands: how far back the text is the value's end.
  const size_t most = std::min(value.size(), end);
  size_t same = 0;
  while (same < most && text[end - 1 - same] == value[value.size() - 1 - same]) ++same;
  if (same == value.size()) return;
  std::vector<Place> places;
  for (size_t begin = end - same; end - begin >= SecretRegistry::kCutPieceBytes; ++begin) {
    places.push_back({end - begin, begin});
    if (isWordByte(byteAt(text, begin))) break;
  }
  if (cutPiece(text, end, value, kAsItStands, true, places, runs)) return;
  // Read with a JSON text's escapes, where one may stand among them (an
  // escape ends a dozen bytes after its backslash at most).
  const size_t before = end - same;
  if (!holdsBackslash(text, before > kMostQuotedBytes * 2 ? before - kMostQuotedBytes * 2 : 0, end)) return;
  const size_t reach = kMostQuotedBytes * value.size();
  std::string bytes;
  readSpan(text, end > reach ? end - reach : 0, end, kJSONEscapes, bytes, places);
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
  cutPiece(text, end, value, kJSONEscapes, true, pieces, runs);
}


void HeldForms::Ends::Find(std::string_view text, SecretRuns& runs) const {
  using namespace ends;
  if (values_.empty() || text.size() < SecretRegistry::kCutBytes) return;
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t places = text.size() - kKeyBytes + 1;
  const auto visit = [&](size_t at) {
    const uint64_t key = keyAt(text.data() + at);
    const uint64_t bit = filterBit(key, filterShift_);
    if (!((filter_[bit >> 6] >> (bit & 63)) & 1)) return;
    const auto [from, to] = byKey_.equal_range(key);
    for (auto it = from; it != to; ++it) {
      const std::string_view value = values_[it->second.value];
      if (it->second.tail) {
        tail(text, at + kKeyBytes, value, runs);
      } else {
        head(text, at, value, runs);
      }
    }
  };
  size_t at = 0;
#if defined(__x86_64__)
  if (pairs_.size() <= kFewPairs && internal::hasWide()) {
    forEachPair(pairTables_, bytes, places, visit);
    return;
  }
#endif
  for (; at < places; ++at) {
    if (firsts_[bytes[at]]) visit(at);
  }
}

}  // namespace tarvix::secrets
