#include "base/secrets/readings/readings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/secrets/readings/escapes.h"
#include "base/secrets/readings/inside.h"
#include "base/secrets/search/search_wide.h"

namespace tarvix::secrets::internal {

// A namespace of its own: the gate's files are built as one.
namespace other_readings {

enum Kind : uint8_t { kShell, kMail, kLatin, kCsv, kKinds, kNone = kKinds };

// The bytes a shell writes after a backslash ("printf %q", Ruby's quoting
// of a word) that the stream reads as a backslash and itself: blanks and
// the punctuation a shell reads otherwise ("_", "-", "." and the like it
// leaves as they stand). A quote, a backslash and a slash after
// one the stream reads already, as JSON's escapes; before a letter or a
// digit a shell writes none.
constexpr auto kShellEscaped = [] {
  std::array<bool, 256> t{};
  for (const char c : std::string_view(" \t!#$&()*,;<=>?[]^`{|}~")) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

// How a shell writes a quote inside single quotes: it closes them, writes
// the quote escaped ("set -x", a POSIX shell) or in double quotes (Python's
// shlex.quote), and opens them again; a JSON text escapes the double
// quotes of the latter, which the stream reads only as its own escapes.
// printf %q of those backslashes each quote and backslash again, which a
// shell reads back as the same.
constexpr std::string_view kQuotedQuotes[] = {"'\\''", "'\"'\"'", "'\\\"'\\\"'", "\\'\\\"\\'\\\"\\'",
                                              "\\'\\\\\\'\\'"};

size_t quotedQuoteAt(std::string_view text, size_t i) {
  for (const std::string_view quote : kQuotedQuotes) {
    if (text.substr(i, quote.size()) == quote) return quote.size();
  }
  return 0;
}

// Whether the backslash at text[i] begins the escaped blank PyYAML writes
// after its fold (yamlBlankAt): that is YAML's blank, which a shell's
// reading would leave to the fold's indentation.
bool afterYamlFold(std::string_view text, size_t i) {
  size_t k = i;
  while (k > 0 && isBlank(byteAt(text, k - 1))) --k;
  if (k == 0 || text[k - 1] != '\n') return false;
  --k;
  if (k > 0 && text[k - 1] == '\r') --k;
  return k > 0 && yamlFoldAt(text, k - 1) == i - (k - 1) && yamlBlankAt(text, i) != 0;
}

// Whether the backslash at text[i] escapes the byte after it as a shell
// does: it is no second of a pair ("\\\\ " of a JSON text is a backslash
// and a blank, which the text read one level holds).
bool shellBackslashAt(std::string_view text, size_t i) {
  if (i + 1 >= text.size() || !kShellEscaped[byteAt(text, i + 1)] || afterYamlFold(text, i)) return false;
  size_t before = 0;
  while (before < i && text[i - 1 - before] == '\\') ++before;
  if (before % 2 != 0) return false;
  // YAML's escaped blank after a fold begins a line, after its indentation:
  // a shell escapes a blank inside a word.
  if (!isBlank(byteAt(text, i + 1))) return true;
  size_t word = i;
  while (word > 0 && isBlank(byteAt(text, word - 1))) --word;
  return word == 0 || !isLineBreak(byteAt(text, word - 1));
}

bool isUpperHex(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The byte of the hex pair after the "=" at text[i], either case as a
// decoder reads it; -1 for none.
int mailByteAt(std::string_view text, size_t i) {
  if (i + 2 >= text.size()) return -1;
  const int high = hexValue(byteAt(text, i + 1));
  const int low = hexValue(byteAt(text, i + 2));
  return high < 0 || low < 0 ? -1 : high << 4 | low;
}

// Whether a quoted-printable writer wrote the "=" at text[i] and the hex
// pair after it: it escapes "=" itself and every byte outside ASCII, in
// capitals, and no other printable byte but at a line's end. A byte
// outside ASCII begins a character of UTF-8 whose next byte is escaped too
// ("=C3=A8"), or is a letter of Latin-1, which a word after "="
// ("level=DEBUG") is not.
bool mailEscapeAt(std::string_view text, size_t i) {
  const auto escapeAt = [&](size_t at) {
    return at + 2 < text.size() && text[at] == '=' && isUpperHex(byteAt(text, at + 1)) && isUpperHex(byteAt(text, at + 2));
  };
  if (!escapeAt(i)) return false;
  const int byte = mailByteAt(text, i);
  if (byte == '=') return true;
  return byte >= 0xc2 && byte <= 0xf4 && escapeAt(i + 3) && (mailByteAt(text, i + 3) & 0xc0) == 0x80;
}

// Whether the "=" at text[i] and its hex pair is a letter of Latin-1 that
// a writer of that charset escapes inside a word ("p=E4sswd"), a small
// letter after it: not "level=DEBUG".
bool latinEscapeAt(std::string_view text, size_t i) {
  return i > 0 && i + 3 < text.size() && isAsciiAlnum(byteAt(text, i - 1)) && text[i + 3] >= 'a' && text[i + 3] <= 'z' &&
         isUpperHex(byteAt(text, i + 1)) && isUpperHex(byteAt(text, i + 2)) && mailByteAt(text, i) >= 0xc0;
}

// The length of a soft line break at text[i] ("=", the blanks a line may
// end with, a line break, as it stands or escaped where a JSON text holds
// the lines, and the indentation of the next line), 0 for none.
size_t softBreakAt(std::string_view text, size_t i) {
  size_t end = i + 1;
  while (end < text.size() && isBlank(byteAt(text, end))) ++end;
  // CR LF, or LF alone.
  size_t breaks = 0;
  for (; breaks < 2 && end < text.size(); ++breaks) {
    const size_t length = isLineBreak(byteAt(text, end)) ? 1 : escapedBreakAt(text, end);
    if (length == 0) break;
    end += length;
  }
  if (breaks == 0) return 0;
  while (end < text.size() && isBlank(byteAt(text, end))) ++end;
  return end - i;
}

// The length of a Q-word's head at text[i] ("=?UTF-8?Q?", a language after
// "*" too), 0 for none.
size_t qWordHeadAt(std::string_view text, size_t i) {
  constexpr size_t kLongestCharset = 40;
  if (i + 1 >= text.size() || text[i] != '=' || text[i + 1] != '?') return 0;
  size_t end = i + 2;
  while (end < text.size() && end - i < kLongestCharset &&
         (isAsciiAlnum(byteAt(text, end)) || text[end] == '-' || text[end] == '_' || text[end] == '*')) {
    ++end;
  }
  if (end == i + 2 || end + 2 >= text.size() || text[end] != '?' || (text[end + 1] != 'Q' && text[end + 1] != 'q') ||
      text[end + 2] != '?') {
    return 0;
  }
  return end + 3 - i;
}

constexpr std::string_view kFourQuotes = "\"\"\"\"";
// The same in a JSON text, which the stream reads as quotes as they stand.
constexpr std::string_view kFourEscapedQuotes = "\\\"\\\"\\\"\\\"";

// The reading that begins at text[i], kNone for none.
Kind kindAt(std::string_view text, size_t i) {
  switch (text[i]) {
    case '\\':
      if (shellBackslashAt(text, i) || quotedQuoteAt(text, i) != 0) return kShell;
      return text.substr(i, kFourEscapedQuotes.size()) == kFourEscapedQuotes ? kCsv : kNone;
    case '\'':
      return quotedQuoteAt(text, i) != 0 ? kShell : kNone;
    case '=': {
      if (mailEscapeAt(text, i) || qWordHeadAt(text, i) != 0) return kMail;
      if (latinEscapeAt(text, i)) return kLatin;
      const size_t soft = softBreakAt(text, i);
      return soft != 0 && i + soft < text.size() ? kMail : kNone;
    }
    case '"':
      return text.substr(i, kFourQuotes.size()) == kFourQuotes ? kCsv : kNone;
    default:
      return kNone;
  }
}

// Where each reading is read: reach bytes on either side of each place it
// begins, stretches that meet made one.
struct Begun {
  const std::function<size_t()>* reachOf = nullptr;
  size_t reach = 0;
  std::array<std::vector<std::pair<size_t, size_t>>, kKinds> stretches;

  // Where text is read out of another: that text, and the places of its
  // bytes there.
  const ReadOutOf* outOf = nullptr;

  void Note(std::string_view text, size_t i) {
    const Kind kind = kindAt(text, i);
    if (kind == kNone) return;
    // A backslash an echo wrapped over lines there is YAML's fold before its
    // escaped blank, not a shell's.
    if (kind == kShell && text[i] == '\\' && outOf != nullptr && i < outOf->places.size()) {
      const auto [begin, end] = outOf->places[i];
      if (outOf->text.substr(begin, end - begin).find_first_of("\r\n") != std::string_view::npos) return;
    }
    if (reach == 0) reach = (*reachOf)();
    internal::addStretch(stretches[kind], i, reach, text.size());
  }
};

bool beginsOne(unsigned char c) { return c == '\\' || c == '\'' || c == '=' || c == '"'; }

void scalarNote(std::string_view text, size_t from, Begun& begun) {
  for (size_t i = from; i < text.size(); ++i) {
    if (beginsOne(byteAt(text, i))) begun.Note(text, i);
  }
}

#if defined(__x86_64__) && defined(__SSE2__)
// The same 32 bytes a step: a backslash and a single quote ask; a "=" only
// before "?", "3", a blank or a line break (or its escape), or before a
// capital from "C" to "F" and another "=" or a small letter two bytes on,
// as quoted-printable writes a character outside ASCII ("=C3=A8", "=E4s",
// not "level=DEBUG"); a double
// quote only where three more follow it, as CSV doubles a quote twice (a
// JSON text holds many of one).
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i load(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t bitsOf(__m256i v) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(v));
}

// The places among the 32 bytes from `at` that ask, one bit each.
[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t wideAsking(const unsigned char* at) {
  const __m256i x = load(at);
  uint32_t asking = bitsOf(_mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('\\')), _mm256_cmpeq_epi8(x, _mm256_set1_epi8('\''))));
  const uint32_t equals = bitsOf(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('=')));
  const uint32_t quotes = bitsOf(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('"')));
  if (equals == 0 && quotes == 0) return asking;
  const __m256i next = load(at + 1);
  const __m256i third = load(at + 3);
  if (equals != 0) {
    const __m256i mail = _mm256_or_si256(
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(next, _mm256_set1_epi8('?')), _mm256_cmpeq_epi8(next, _mm256_set1_epi8('3'))),
                        _mm256_or_si256(_mm256_cmpeq_epi8(next, _mm256_set1_epi8(' ')), _mm256_cmpeq_epi8(next, _mm256_set1_epi8('\\')))),
        _mm256_or_si256(_mm256_cmpeq_epi8(next, _mm256_set1_epi8('\n')), _mm256_cmpeq_epi8(next, _mm256_set1_epi8('\r'))));
    asking |= equals & bitsOf(mail);
    if (const uint32_t leads = equals & bitsOf(_mm256_and_si256(_mm256_cmpgt_epi8(next, _mm256_set1_epi8('B')),
                                                                 _mm256_cmpgt_epi8(_mm256_set1_epi8('G'), next)))) {
      const __m256i small = _mm256_and_si256(_mm256_cmpgt_epi8(third, _mm256_set1_epi8('a' - 1)),
                                             _mm256_cmpgt_epi8(_mm256_set1_epi8('z' + 1), third));
      asking |= leads & bitsOf(_mm256_or_si256(_mm256_cmpeq_epi8(third, _mm256_set1_epi8('=')), small));
    }
  }
  if (quotes != 0) {
    const __m256i quote = _mm256_set1_epi8('"');
    asking |= quotes & bitsOf(_mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(next, quote), _mm256_cmpeq_epi8(load(at + 2), quote)),
                                               _mm256_cmpeq_epi8(third, quote)));
  }
  return asking;
}

[[gnu::target("avx2")]] void wideNote(std::string_view text, size_t from, Begun& begun) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // Each block looks at the three bytes after its own.
  constexpr size_t kBlock = 32 + kFourQuotes.size() - 1;
  if (text.size() < kBlock) return scalarNote(text, from, begun);
  const auto note = [&](size_t at, uint32_t asking) {
    for (; asking != 0; asking &= asking - 1) begun.Note(text, at + static_cast<size_t>(__builtin_ctz(asking)));
  };
  size_t at = from;
  for (; at + kBlock <= text.size(); at += 32) note(at, wideAsking(bytes + at));
  // The last block, of which the bytes read already are left out, and
  // then the three its bytes look past.
  if (at < text.size() - 3) {
    const size_t last = text.size() - kBlock;
    note(last, wideAsking(bytes + last) >> (at - last) << (at - last));
  }
  scalarNote(text, std::max(at, text.size() - 3), begun);
}
#endif

Begun readingsBegun(std::string_view text, size_t from, const std::function<size_t()>& reachOf, const ReadOutOf* outOf) {
  Begun begun{&reachOf, 0, {}, outOf};
#if defined(__x86_64__) && defined(__SSE2__)
  if (hasWide()) {
    wideNote(text, from, begun);
    return begun;
  }
#endif
  scalarNote(text, from, begun);
  return begun;
}

// A shell's word read back: each byte a backslash escapes as itself (a
// backslash and the quotes too, as a shell reads them: printf %q of a
// text printf %q wrote), each quote written inside single quotes as one
// quote.
InnerText readShell(std::string_view text, size_t from, size_t to) {
  InnerText inner;
  for (size_t i = from; i < to;) {
    if (const size_t quote = text[i] == '\'' || text[i] == '\\' ? quotedQuoteAt(text, i) : 0) {
      inner.Add('\'', i, i + quote);
      i += quote;
    } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      inner.Add('\\', i, i + 1);
      inner.Add('\\', i + 1, i + 2);
      i += 2;
    } else if (text[i] == '\\' && i + 1 < text.size() && kShellEscaped[byteAt(text, i + 1)] && !afterYamlFold(text, i)) {
      inner.Add(byteAt(text, i + 1), i, i + 2);
      i += 2;
    } else {
      inner.Add(byteAt(text, i), i, i + 1);
      ++i;
    }
  }
  return inner;
}

// The length of the character of UTF-8 at bytes[i], 0 for a byte that
// begins none there.
size_t utf8At(std::string_view bytes, size_t i) {
  const unsigned char c = byteAt(bytes, i);
  if (c < 0x80) return 1;
  const size_t length = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
  if (length == 0 || i + length > bytes.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byteAt(bytes, i + k) & 0xc0) != 0x80) return 0;
  }
  return length;
}

// inner with each byte outside ASCII that is of no character of UTF-8 read
// as the letter of Latin-1 it is (a writer of that charset escapes "=E9"
// for "é"), at the place of the byte; none where inner is UTF-8.
std::optional<InnerText> latinOutsideUtf8(const InnerText& inner) {
  const std::string_view bytes = inner.bytes;
  // Most readings are ASCII: eight bytes at a time up to one that is not.
  size_t i = 0;
  for (uint64_t word = 0; i + 8 <= bytes.size(); i += 8) {
    std::memcpy(&word, bytes.data() + i, 8);
    if ((word & 0x8080808080808080u) != 0) break;
  }
  while (i < bytes.size() && utf8At(bytes, i) != 0) i += utf8At(bytes, i);
  if (i == bytes.size()) return std::nullopt;
  InnerText read;
  for (i = 0; i < bytes.size();) {
    const size_t length = utf8At(bytes, i);
    if (length == 0) {
      const unsigned char c = byteAt(bytes, i);
      read.Add(static_cast<unsigned char>(0xc0 | c >> 6), inner.places[i].first, inner.places[i].second);
      read.Add(static_cast<unsigned char>(0x80 | (c & 0x3f)), inner.places[i].first, inner.places[i].second);
      ++i;
      continue;
    }
    for (size_t k = 0; k < length; ++k, ++i) read.Add(byteAt(bytes, i), inner.places[i].first, inner.places[i].second);
  }
  return read;
}

// Quoted-printable and Q-words read back: each "=" and hex pair as its
// byte, a soft line break as nothing, a Q-word's head and end as nothing
// and its "_" as a blank; the white space between two Q-words, which a
// reader leaves out, as nothing too.
InnerText readMail(std::string_view text, size_t from, size_t to) {
  InnerText inner;
  bool inWord = false;
  for (size_t i = from; i < to;) {
    if (const size_t head = qWordHeadAt(text, i)) {
      inWord = true;
      i += head;
      continue;
    }
    if (inWord && text[i] == '?' && i + 1 < text.size() && text[i + 1] == '=') {
      inWord = false;
      i += 2;
      size_t next = i;
      while (next < text.size() && isLayout(byteAt(text, next))) ++next;
      if (next < to && qWordHeadAt(text, next) != 0) i = next;
      continue;
    }
    if (text[i] == '=') {
      if (const int byte = mailByteAt(text, i); byte >= 0) {
        inner.Add(static_cast<unsigned char>(byte), i, i + 3);
        i += 3;
        continue;
      }
      if (const size_t soft = softBreakAt(text, i)) {
        i += soft;
        continue;
      }
    }
    inner.Add(inWord && text[i] == '_' ? ' ' : byteAt(text, i), i, i + 1);
    ++i;
  }
  return inner;
}

// CSV's quoting read back once: each pair of double quotes as one, and
// each pair of a JSON text's escaped ones as one escaped. A quote a
// backslash escapes pairs with no other.
InnerText readCsv(std::string_view text, size_t from, size_t to) {
  constexpr std::string_view kEscapedPair = "\\\"\\\"";
  InnerText inner;
  for (size_t i = from; i < to;) {
    if (text.substr(i, kEscapedPair.size()) == kEscapedPair) {
      inner.Add('\\', i, i + 2);
      inner.Add('"', i, i + kEscapedPair.size());
      i += kEscapedPair.size();
    } else if (text[i] == '\\' && i + 1 < text.size()) {
      inner.Add('\\', i, i + 1);
      inner.Add(byteAt(text, i + 1), i + 1, i + 2);
      i += 2;
    } else {
      const size_t length = text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"' ? 2 : 1;
      inner.Add(byteAt(text, i), i, i + length);
      i += length;
    }
  }
  return inner;
}

// Whether a quote stands at inner[k], or the backslash that escapes one.
bool quoteAt(const InnerText& inner, size_t k) {
  return inner.bytes[k] == '"' || (inner.bytes[k] == '\\' && k + 1 < inner.bytes.size() && inner.bytes[k + 1] == '"');
}

}  // namespace other_readings

using namespace other_readings;

std::vector<OtherReading> otherReadings(std::string_view text, size_t from, const std::function<size_t()>& reachOf,
                                        const ReadOutOf* outOf) {
  std::vector<OtherReading> out;
  // A Q-word's head stands before the text the first scan finds a form in.
  constexpr size_t kLongestHead = 48;
  const Begun begun = readingsBegun(text, from > kLongestHead ? from - kLongestHead : 0, reachOf, outOf);
  constexpr InnerText (*kReaders[kKinds])(std::string_view, size_t, size_t) = {readShell, readMail, readMail, readCsv};
  for (size_t kind = 0; kind < kKinds; ++kind) {
    for (const auto& [from, to] : begun.stretches[kind]) {
      InnerText inner = kReaders[kind](text, from, to);
      // Where a letter of Latin-1 is escaped, quoted-printable's bytes of no
      // character of UTF-8 are Latin-1's; elsewhere they stand as they are
      // (a value's own bytes that are no UTF-8).
      if (kind == kLatin) {
        if (auto latin = latinOutsideUtf8(inner)) out.push_back({std::move(*latin), false});
        continue;
      }
      out.push_back({std::move(inner), kind == kCsv});
    }
  }
  return out;
}

void trimEdgeQuotes(const InnerText& inner, SecretRuns& found) {
  for (auto& [begin, end] : found) {
    if (end > inner.bytes.size()) continue;
    while (begin < end && quoteAt(inner, begin)) ++begin;
    while (begin < end && quoteAt(inner, end - 1)) end -= end - begin >= 2 && inner.bytes[end - 2] == '\\' ? 2 : 1;
  }
  std::erase_if(found, [](const auto& run) { return run.first >= run.second; });
}

bool beginsOtherReading(std::string_view bytes) { return !bytes.empty() && kindAt(bytes, 0) != kNone; }

bool shellEscapes(unsigned char c) { return kShellEscaped[c]; }

}  // namespace tarvix::secrets::internal
