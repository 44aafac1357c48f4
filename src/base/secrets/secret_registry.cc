#include "base/secrets/secret_registry.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>

#include "base/text/utf8.h"
#include "base/secrets/pattern_matcher.h"

namespace tarvix::secrets {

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

// One automaton holds every held value as the stream of a text reads it
// (see HeldForms::Find); the encoded forms cost it nothing, as the search
// decodes them: it reads the stream's base64 at each of the four places a
// group of four characters can start, and the text's hex at each of two,
// and steps the same automaton with the bytes those give.
struct HeldForms::Matchers {
  explicit Matchers(PatternMatcher::Patterns made);

  // The forms it was built from, to build a merged automaton without
  // making them again.
  PatternMatcher::Patterns patterns;
  PatternMatcher forms;
  // The values longer than SecretRegistry::kMaxFormBytes, and their base64,
  // found as they stand only (see there).
  struct Whole {
    std::vector<std::string> values;
    // Whether values[i] is base64, which an encoder may wrap: line breaks
    // and the blanks that indent the next line may stand between its
    // characters.
    std::vector<bool> wraps;
    // Each value by its first eight bytes, and a filter of those, so that
    // a text is read once for all of them and a value is compared only
    // where a text holds its first bytes.
    std::unordered_multimap<uint64_t, uint32_t> byKey;
    std::vector<uint64_t> filter;

    void Add(std::string value, bool wrapped);
    void Find(std::string_view text, SecretRuns& runs) const;
  } whole;
  // The bytes that begin no form, no escape, no encoded text and are never
  // left out: passed over while no form has begun.
  std::array<bool, 256> passed{};
  // The bytes that begin a form: where none has begun, a byte an encoded
  // text gives that is not one of these changes nothing.
  std::array<bool, 256> begins{};
  // The pairs of bytes a form begins with, and those of a byte that begins
  // one and a line break, either way round, which the stream of an encoded
  // text may leave out between them.
  std::vector<uint64_t> pairs = std::vector<uint64_t>(1024, 0);
  bool BeginPair(uint32_t first, uint32_t second) const {
    const uint32_t bit = (first & 0xff) << 8 | (second & 0xff);
    return (pairs[bit >> 6] >> (bit & 63)) & 1;
  }
  // The bytes the search passes over where no form has begun, unless an
  // encoded text they end gives a byte that begins one: 0 for other bytes,
  // else kPlain, kBreak or kBlank with the value of a base64 character plus
  // one in the low bits and the value of a hex digit plus one from bit 8;
  // kBegins where the byte begins a form.
  std::array<uint32_t, 256> plain{};
  // For two base64 characters x and y in a row (x << 6 | y), whether the
  // byte each of the three ways they can share one (x << 2 | y >> 4,
  // (x & 15) << 4 | y >> 2, (x & 3) << 6 | y) begins a form: bits 1, 2, 4.
  // The search keeps these bits of the characters it read, and so asks for
  // a group's bytes only where one of them begins a form.
  std::array<uint8_t, 4096> groupBegins{};
  // Whether few pairs of characters have bits in groupBegins: where most
  // do (many values held), asking for them only costs.
  bool fewGroupBegins = false;
  // The fewest base64 characters and hex digits a run of them has where it
  // holds a form: the n bytes of the shortest form are 8n bits of the run,
  // all of which a byte needs to be read, so 4n/3 characters (rounded up)
  // at least, and 2n digits. A shorter run is only counted, and its groups
  // are decoded only once it grows this long.
  size_t base64Run = 1;
  size_t hexRun = 1;
};

namespace {

unsigned char byteAt(std::string_view text, size_t i) { return static_cast<unsigned char>(text[i]); }

bool isLineBreak(unsigned char c) { return c == '\n' || c == '\r'; }

bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }

bool isLayout(unsigned char c) { return isLineBreak(c) || isBlank(c); }

// Whether the stream leaves out c, the next byte read forwards; indent
// keeps whether the bytes left out before it end in a line break.
bool leavesOut(unsigned char c, bool& indent) {
  indent = isLineBreak(c) || (indent && isBlank(c));
  return indent;
}

int hexValue(unsigned char c) {
  static const std::array<int8_t, 256> table = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    for (int v = 0; v < 10; ++v) t['0' + v] = static_cast<int8_t>(v);
    for (int v = 0; v < 6; ++v) t['a' + v] = t['A' + v] = static_cast<int8_t>(v + 10);
    return t;
  }();
  return table[c];
}

// The value of a base64 character of either alphabet; -1 for other bytes.
int base64Value(unsigned char c) {
  static const std::array<int8_t, 256> table = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    for (int v = 0; v < 26; ++v) {
      t['A' + v] = static_cast<int8_t>(v);
      t['a' + v] = static_cast<int8_t>(v + 26);
    }
    for (int v = 0; v < 10; ++v) t['0' + v] = static_cast<int8_t>(v + 52);
    t['+'] = t['-'] = 62;
    t['/'] = t['_'] = 63;
    return t;
  }();
  return table[c];
}

// The byte a backslash and c stand for in JSON, C or Go; -1 for none.
int simpleEscape(unsigned char c) {
  switch (c) {
    case '"':
    case '\\':
    case '/':
    case '\'':
      return c;
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'v':
      return '\v';
    default:
      return -1;
  }
}

// The length of the backslash escape of a line break at text[i] (\n, \r,
// their octal, \x and \u escapes, written as they stand), or 0. A percent
// escape of one is none here: a percent encoder writes no escape inside
// another, and "%7%0A4" read as "%74" would hide a value ending "%7%0A"
// from the text that follows it.
size_t escapedBreakAt(std::string_view text, size_t i) {
  static constexpr std::string_view kEscapes[] = {"\\n",     "\\r",     "\\012",   "\\015",   "\\x0a", "\\x0d",
                                                  "\\x0A",   "\\x0D",   "\\u000a", "\\u000d", "\\u000A", "\\u000D"};
  if (text[i] != '\\') return 0;
  for (const std::string_view escape : kEscapes) {
    if (text.substr(i, escape.size()) == escape) return escape.size();
  }
  return 0;
}

// Where the stream's next byte from text[i] on stands, past the line breaks,
// and the blanks and tabs that indent the line after one, at i. An echo that
// wraps a long escaped token may break the line inside an escape too.
// Inside a percent escape (escaped), a line break escaped there counts too:
// a value's own percent escape may hold one, which a JSON writer quoting the
// value escapes.
size_t pastBreaks(std::string_view text, size_t i, bool escaped = false) {
  bool indent = false;
  while (i < text.size()) {
    if (leavesOut(byteAt(text, i), indent)) {
      ++i;
    } else if (const size_t length = escaped ? escapedBreakAt(text, i) : 0) {
      indent = true;
      i += length;
    } else {
      break;
    }
  }
  return i;
}

// What one place of the text stands for in the stream: the bytes of an
// escape (a character's UTF-8), or a byte itself, and where it ends.
struct Decoded {
  std::array<unsigned char, 4> bytes{};
  uint8_t count = 0;
  bool escaped = true;
  size_t end = 0;
};

// The line breaks the stream read last, to know the blanks that indent the
// line after them.
struct Layout {
  bool indent = false;   // the bytes left out last end in a line break
  bool escaped = false;  // ... in an escaped one

  // Whether the stream leaves out byte, one of d's. An escaped line break
  // is one, so that a value's line breaks read alike in a JSON text; an
  // escaped blank indents only after an escaped line break, as in a value
  // escaped whole, and not where an echo wrapped the line.
  bool LeavesOut(const Decoded& d, unsigned char byte) {
    if (isLineBreak(byte)) {
      escaped = d.escaped || (indent && escaped);
      indent = true;
      return true;
    }
    if (indent && isBlank(byte) && (!d.escaped || escaped)) return true;
    indent = escaped = false;
    return false;
  }
};

void appendUtf8(Decoded& d, uint32_t cp) {
  // Lone surrogates as the three bytes their code point would take: no
  // UTF-8 value holds them, so they match nothing.
  if (cp < 0x80) {
    d.bytes[d.count++] = static_cast<unsigned char>(cp);
  } else if (cp < 0x800) {
    d.bytes[d.count++] = static_cast<unsigned char>(0xc0 | cp >> 6);
    d.bytes[d.count++] = static_cast<unsigned char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    d.bytes[d.count++] = static_cast<unsigned char>(0xe0 | cp >> 12);
    d.bytes[d.count++] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3f));
    d.bytes[d.count++] = static_cast<unsigned char>(0x80 | (cp & 0x3f));
  } else {
    d.bytes[d.count++] = static_cast<unsigned char>(0xf0 | cp >> 18);
    d.bytes[d.count++] = static_cast<unsigned char>(0x80 | (cp >> 12 & 0x3f));
    d.bytes[d.count++] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3f));
    d.bytes[d.count++] = static_cast<unsigned char>(0x80 | (cp & 0x3f));
  }
}

// Reads count digits of base from the first place past line breaks at i
// on; where they end, or nothing when they are not there.
std::optional<size_t> readDigits(std::string_view text, size_t i, int count, int base, uint32_t& value,
                                 bool percent = false) {
  value = 0;
  for (int k = 0; k < count; ++k) {
    i = pastBreaks(text, i, percent);
    if (i >= text.size()) return std::nullopt;
    const int digit = hexValue(byteAt(text, i));
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    ++i;
  }
  return i;
}

// The character reference of HTML or XML that begins with the "&" at
// text[i] ("&quot;", "&#39;", "&#x27;"), if one does.
std::optional<Decoded> referenceAt(std::string_view text, size_t i) {
  Decoded d;
  size_t at = pastBreaks(text, i + 1);
  if (at >= text.size()) return std::nullopt;
  if (text[at] == '#') {
    at = pastBreaks(text, at + 1);
    uint32_t base = 10;
    if (at < text.size() && (text[at] == 'x' || text[at] == 'X')) {
      base = 16;
      at = pastBreaks(text, at + 1);
    }
    uint32_t cp = 0;
    size_t digits = 0;
    for (; at < text.size(); at = pastBreaks(text, at + 1), ++digits) {
      const int digit = hexValue(byteAt(text, at));
      if (digit < 0 || static_cast<uint32_t>(digit) >= base) break;
      cp = cp * base + static_cast<uint32_t>(digit);
      if (cp > 0x10ffff) return std::nullopt;
    }
    if (digits == 0 || at >= text.size() || text[at] != ';') return std::nullopt;
    appendUtf8(d, cp);
    d.end = at + 1;
    return d;
  }
  static constexpr std::pair<std::string_view, uint32_t> kNames[] = {
      {"quot", '"'}, {"amp", '&'}, {"apos", '\''}, {"lt", '<'}, {"gt", '>'}, {"nbsp", 0xa0}};
  for (const auto& [name, cp] : kNames) {
    size_t k = at;
    size_t matched = 0;
    while (matched < name.size() && k < text.size() && text[k] == name[matched]) {
      ++matched;
      k = pastBreaks(text, k + 1);
    }
    if (matched == name.size() && k < text.size() && text[k] == ';') {
      appendUtf8(d, cp);
      d.end = k + 1;
      return d;
    }
  }
  return std::nullopt;
}

// The escape that begins with the "%", backslash, "&" or "'" at text[i], if
// one does. Escaped line breaks inside a percent escape count only where
// the stream reads backslash escapes too (escapedBreaks).
std::optional<Decoded> escapeAt(std::string_view text, size_t i, bool escapedBreaks = true) {
  Decoded d;
  uint32_t value = 0;
  if (text[i] == '&') return referenceAt(text, i);
  if (text[i] == '\'') {
    // A quote doubled, as SQL and shell-like quoting write one inside a
    // quoted text.
    const size_t at = pastBreaks(text, i + 1);
    if (at >= text.size() || text[at] != '\'') return std::nullopt;
    d.bytes[d.count++] = '\'';
    d.end = at + 1;
    return d;
  }
  if (text[i] == '%') {
    const auto end = readDigits(text, i + 1, 2, 16, value, escapedBreaks);
    if (!end) return std::nullopt;
    d.bytes[d.count++] = static_cast<unsigned char>(value);
    d.end = *end;
    return d;
  }
  const size_t at = pastBreaks(text, i + 1);
  if (at >= text.size()) return std::nullopt;
  const unsigned char c = byteAt(text, at);
  std::optional<size_t> end;
  if (const int simple = simpleEscape(c); simple >= 0) {
    d.bytes[d.count++] = static_cast<unsigned char>(simple);
    d.end = at + 1;
    return d;
  }
  // HTML written over an escaped text: the reference of a quote or a
  // backslash after a backslash ("\&quot;") is its escape.
  if (c == '&') {
    if (const auto reference = referenceAt(text, at); reference && reference->count == 1) {
      if (const int simple = simpleEscape(reference->bytes[0]); simple >= 0 && !std::isalpha(simple)) {
        d.bytes[d.count++] = static_cast<unsigned char>(simple);
        d.end = reference->end;
        return d;
      }
    }
    return std::nullopt;
  }
  if (c == 'x') {
    end = readDigits(text, at + 1, 2, 16, value);
  } else if (c >= '0' && c <= '3') {
    end = readDigits(text, at, 3, 8, value);
  } else if (c == 'u') {
    end = readDigits(text, at + 1, 4, 16, value);
    if (end && value >= 0xd800 && value < 0xdc00) {
      // A high surrogate and the low one after it are one character.
      const size_t backslash = pastBreaks(text, *end);
      const size_t u = backslash < text.size() && text[backslash] == '\\' ? pastBreaks(text, backslash + 1) : text.size();
      uint32_t low = 0;
      if (u < text.size() && text[u] == 'u') {
        if (const auto lowEnd = readDigits(text, u + 1, 4, 16, low); lowEnd && low >= 0xdc00 && low < 0xe000) {
          value = 0x10000 + ((value - 0xd800) << 10) + (low - 0xdc00);
          end = lowEnd;
        }
      }
    }
    if (end) {
      appendUtf8(d, value);
      d.end = *end;
      return d;
    }
    return std::nullopt;
  }
  if (c == 'U') {
    end = readDigits(text, at + 1, 8, 16, value);
    if (!end || value > 0x10ffff) return std::nullopt;
    appendUtf8(d, value);
    d.end = *end;
    return d;
  }
  if (!end) return std::nullopt;
  d.bytes[d.count++] = static_cast<unsigned char>(value);
  d.end = *end;
  return d;
}

// The escapes the stream reads.
// kMarkup: the references of HTML and XML, and doubled quotes.
enum Escapes : unsigned { kPercent = 1, kBackslash = 2, kMarkup = 4, kAllEscapes = 7 };

// The bytes that may begin an escape.
bool beginsEscape(unsigned char c) { return c == '%' || c == '\\' || c == '&' || c == '\''; }

Decoded decodeAt(std::string_view text, size_t i, unsigned escapes = kAllEscapes) {
  const unsigned char c = byteAt(text, i);
  if ((c == '%' && (escapes & kPercent)) || (c == '\\' && (escapes & kBackslash)) ||
      ((c == '&' || c == '\'') && (escapes & kMarkup))) {
    if (auto escape = escapeAt(text, i, (escapes & kBackslash) != 0)) return *escape;
  }
  Decoded d;
  d.bytes[d.count++] = c;
  d.escaped = false;
  d.end = i + 1;
  return d;
}

// text as the stream reads it, or with only some of its escapes read: a
// value quoted for JSON reads in the stream with its own backslashes as
// they stand but its percent escapes read, one percent-encoded the other
// way round.
// With breaksEscaped, its own line breaks count as escaped ones, as a JSON
// writer that quotes it makes them.
// With afterBreak, it starts where an escaped line break ended: the blanks
// it begins with are indentation.
std::string streamOf(std::string_view text, unsigned escapes = kAllEscapes, bool breaksEscaped = false,
                     bool afterBreak = false) {
  std::string out;
  out.reserve(text.size());
  Layout layout{afterBreak, afterBreak};
  for (size_t i = 0; i < text.size();) {
    Decoded d = decodeAt(text, i, escapes);
    if (breaksEscaped && d.count == 1 && isLineBreak(d.bytes[0])) d.escaped = true;
    for (size_t k = 0; k < d.count; ++k) {
      if (!layout.LeavesOut(d, d.bytes[k])) out += static_cast<char>(d.bytes[k]);
    }
    i = d.end;
  }
  return out;
}

// text without the line breaks and indentation the stream leaves out, its
// escapes as they stand: where an echo quoted a value, the stream reads
// this.
std::string withoutLayout(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool indent = false;
  for (const char c : text) {
    if (!leavesOut(static_cast<unsigned char>(c), indent)) out += c;
  }
  return out;
}

// The shapes of the escapes the stream reads, one letter a character:
// H a hex digit, O an octal one, C a character a backslash makes a byte of;
// any other letter stands for itself.
// D a decimal one.
constexpr std::string_view kEscapeShapes[] = {
    "%HH",     "\\C",      "\\xHH",     "\\OOO",      "\\uHHHH",   "\\uHHHH\\uHHHH", "\\U000HHHHH", "\\U0010HHHH",
    "''",      "&quot;",  "&amp;",    "&apos;",    "&lt;",     "&gt;",          "&nbsp;",      "&#D;",
    "&#DD;",   "&#DDD;",  "&#DDDD;",  "&#DDDDD;",  "&#xH;",    "&#xHH;",        "&#xHHH;",     "&#xHHHH;",
    "&#XHH;",  "&#XHHHH;"};

bool fitsShape(char letter, unsigned char c) {
  switch (letter) {
    case 'H':
      return hexValue(c) >= 0;
    case 'O':
      return c >= '0' && c <= '7';
    case 'D':
      return c >= '0' && c <= '9';
    case 'C':
      return simpleEscape(c) >= 0;
    default:
      return static_cast<unsigned char>(letter) == c;
  }
}

// The places of value's first (or all) bytes that the stream does not leave
// out, read from `from` on where no line break comes before.
// A backslash escape of a line break counts as one: inside a percent escape
// the stream passes over it, so a value ending "%4\n" is taken in by a
// text going on with "7".
std::vector<size_t> significant(std::string_view value, size_t from, size_t most) {
  std::vector<size_t> out;
  bool indent = false;
  for (size_t i = from; i < value.size() && out.size() < most; ++i) {
    if (const size_t length = escapedBreakAt(value, i)) {
      indent = true;
      i += length - 1;
    } else if (!leavesOut(byteAt(value, i), indent)) {
      out.push_back(i);
    }
  }
  return out;
}

// Whether the bytes of value at places[first, first + part.size()) have
// the shape part.
bool fits(std::string_view part, std::string_view value, const std::vector<size_t>& places, size_t first) {
  for (size_t k = 0; k < part.size(); ++k) {
    if (!fitsShape(part[k], byteAt(value, places[first + k]))) return false;
  }
  return true;
}

// The parts of the escape shapes that a value's bytes may fill where the
// text's escape takes in its first bytes (the last k letters of a shape)
// or its last ones (the first k letters), numbered, and for each byte the
// parts whose letter next to the value fits it, as bits: a value's ends
// are tried against those alone.
struct ShapeParts {
  static constexpr size_t kWords = 4;
  std::array<std::pair<uint8_t, uint8_t>, kWords * 64> parts{};  // (shape, k)
  size_t count = 0;
  std::array<std::array<uint64_t, kWords>, 256> lasts{};
  std::array<std::array<uint64_t, kWords>, 256> firsts{};
};

static_assert([] {
  size_t n = 0;
  for (const std::string_view shape : kEscapeShapes) n += shape.size() - 1;
  return n;
}() <= ShapeParts::kWords * 64);

const ShapeParts& shapeParts() {
  static const ShapeParts parts = [] {
    ShapeParts p;
    for (size_t index = 0; index < std::size(kEscapeShapes); ++index) {
      const std::string_view shape = kEscapeShapes[index];
      for (size_t k = 1; k < shape.size(); ++k) {
        const size_t n = p.count++;
        p.parts[n] = {static_cast<uint8_t>(index), static_cast<uint8_t>(k)};
        for (int b = 0; b < 256; ++b) {
          const auto byte = static_cast<unsigned char>(b);
          if (fitsShape(shape[shape.size() - k], byte)) p.lasts[byte][n / 64] |= uint64_t{1} << (n % 64);
          if (fitsShape(shape[k - 1], byte)) p.firsts[byte][n / 64] |= uint64_t{1} << (n % 64);
        }
      }
    }
    return p;
  }();
  return parts;
}

// Calls f(shape, k) for each part of bits.
template <typename F>
void forEachPart(const ShapeParts& parts, const std::array<uint64_t, ShapeParts::kWords>& bits, F f) {
  for (size_t word = 0; word < ShapeParts::kWords; ++word) {
    for (uint64_t rest = bits[word]; rest != 0; rest &= rest - 1) {
      const auto& [index, k] = parts.parts[word * 64 + static_cast<size_t>(__builtin_ctzll(rest))];
      f(kEscapeShapes[index], size_t{k});
    }
  }
}

// Forms shorter than this would hide ordinary words (a value of escapes of
// line breaks reads as next to nothing); the search relies on every form
// having two bytes at least.
constexpr size_t kMinForm = 4;

void addForm(PatternMatcher::Patterns& forms, std::string_view form) {
  if (form.size() >= kMinForm) forms.Add(form);
}

// The code point of the UTF-8 character at text[i], and its length; a byte
// that begins none is a character of its own, with no code point (-1).
std::pair<int32_t, size_t> utf8At(std::string_view text, size_t i) {
  const text::DecodedRune rune = text::DecodeRune(text.substr(i));
  if (rune.rune == text::kRuneError && rune.size == 1) return {-1, 1};
  return {static_cast<int32_t>(rune.rune), rune.size};
}

// bytes as a JSON writer quotes them, in ASCII (\uXXXX for every other
// character) or not, with slashes escaped or not.
std::string jsonQuoted(std::string_view bytes, bool ascii, bool slash = false) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  const auto unit = [&](uint32_t u) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[u >> shift & 0xf];
  };
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = byteAt(bytes, i);
    if (c == '"' || c == '\\' || (slash && c == '/')) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n' || c == '\r' || c == '\t' || c == '\b' || c == '\f') {
      out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : c == '\b' ? "\\b" : "\\f";
    } else if (c < 0x20) {
      unit(c);
    } else if (ascii && c >= 0x80) {
      const auto [cp, length] = utf8At(bytes, i);
      if (cp < 0) {
        out += static_cast<char>(c);
      } else if (cp >= 0x10000) {
        unit(0xd800 + ((static_cast<uint32_t>(cp) - 0x10000) >> 10));
        unit(0xdc00 + ((static_cast<uint32_t>(cp) - 0x10000) & 0x3ff));
      } else {
        unit(static_cast<uint32_t>(cp));
      }
      i += length;
      continue;
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out;
}

// bytes with each character below U+0100 as one byte, as the stream reads
// Python's \xNN escapes of code points.
std::string latin1Of(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto [cp, length] = utf8At(bytes, i);
    if (cp >= 0x80 && cp < 0x100) {
      out += static_cast<char>(cp);
    } else {
      out.append(bytes.substr(i, length));
    }
    i += length;
  }
  return out;
}

// The forms of a held value, as the stream reads them, into forms.
void addForms(std::string_view value, PatternMatcher::Patterns& forms) {
  const size_t first = forms.size();
  // Where the text before the value ends in the beginning of an escape
  // ("%", "%4", a backslash, "\u00", ...), the stream reads the value's
  // first bytes into it; where the value ends in one, its last ones into an
  // escape the text after it completes; after a line break it leaves out
  // the blanks the value begins with. The value is found from where such an
  // escape or blanks end, or to where the escape begins. An escape may hold
  // line breaks and their indentation, so the bytes meant are those the
  // stream does not leave out.
  size_t blanks = 0;
  while (blanks < value.size() && isBlank(byteAt(value, blanks))) ++blanks;
  constexpr size_t kLongestShape = 12;
  static_assert(std::all_of(std::begin(kEscapeShapes), std::end(kEscapeShapes),
                            [](std::string_view shape) { return shape.size() <= kLongestShape; }));
  const ShapeParts& parts = shapeParts();
  std::vector<size_t> starts = {0};
  for (const size_t from : {size_t{0}, blanks}) {
    const std::vector<size_t> first = significant(value, from, kLongestShape);
    if (first.empty()) continue;
    forEachPart(parts, parts.lasts[byteAt(value, first[0])], [&](std::string_view shape, size_t k) {
      if (k <= first.size() && fits(shape.substr(shape.size() - k), value, first, 0)) starts.push_back(first[k - 1] + 1);
    });
    if (blanks == 0) break;
  }
  if (blanks > 0 && blanks < value.size()) starts.push_back(blanks);
  std::vector<size_t> trims = {0};
  const std::vector<size_t> all = significant(value, 0, value.size());
  if (!all.empty()) {
    forEachPart(parts, parts.firsts[byteAt(value, all.back())], [&](std::string_view shape, size_t k) {
      if (k <= all.size() && fits(shape.substr(0, k), value, all, all.size() - k)) {
        trims.push_back(value.size() - all[all.size() - k]);
      }
    });
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  std::sort(trims.begin(), trims.end());
  trims.erase(std::unique(trims.begin(), trims.end()), trims.end());
  const std::string whole = streamOf(value);
  addForm(forms, whole);
  for (const size_t start : starts) {
    for (const size_t trim : trims) {
      if (start + trim == 0 || start + trim >= value.size()) continue;
      const std::string_view part = value.substr(start, value.size() - start - trim);
      const std::string variant = streamOf(part);
      if (variant != whole) addForm(forms, variant);
      // The escape the text's backslash makes of the value's first bytes may
      // be a line break ("\" before "n\t..."): the blanks after it indent.
      if (start > 0 && (isBlank(byteAt(part, 0)) || part[0] == '\\')) {
        const std::string indented = streamOf(part, kAllEscapes, false, true);
        if (indented != whole && indented != variant) addForm(forms, indented);
      }
    }
  }
  for (const unsigned kept : {unsigned{kPercent}, unsigned{kBackslash}, unsigned{kMarkup}, kBackslash | kMarkup}) {
    const std::string partly = streamOf(value, kAllEscapes & ~kept);
    if (partly != whole) addForm(forms, partly);
  }
  // Quoted by a JSON writer, the value's backslashes stand as they are
  // while its line breaks become escapes, after which the blanks its
  // percent escapes make indent.
  if (value.find_first_of("\r\n") != std::string_view::npos && value.find('%') != std::string_view::npos) {
    const std::string quotedBreaks = streamOf(value, kAllEscapes & ~kBackslash, true);
    if (quotedBreaks != whole && quotedBreaks != streamOf(value, kAllEscapes & ~kBackslash)) {
      addForm(forms, quotedBreaks);
    }
  }
  // Quoted by an echo, the value reads as it stands; a form encodes a blank
  // as "+".
  std::string quoted = withoutLayout(value);
  if (quoted != whole) addForm(forms, quoted);
  if (quoted.find(' ') != std::string::npos) {
    std::replace(quoted.begin(), quoted.end(), ' ', '+');
    addForm(forms, quoted);
  }
  // Quoted by a JSON writer and what it wrote quoted again (a gateway that
  // wraps an upstream error body, a JSON log line carried in a message):
  // the stream reads the outer escapes, so the value stands with the
  // escapes of the levels inside them.
  for (const bool slash : {false, true}) {
    if (slash && value.find('/') == std::string_view::npos) break;
    std::string nested(value);
    for (int level = 0; level < 2; ++level) {
      std::string next = jsonQuoted(nested, false, slash);
      if (next == nested) break;
      nested = std::move(next);
      addForm(forms, streamOf(nested, kAllEscapes & ~kBackslash));
    }
  }
  if (std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    addForm(forms, streamOf(jsonQuoted(value, true), kAllEscapes & ~kBackslash));
    // Python writes the code points below U+0100 as \xNN, which the
    // stream reads as bytes: each form again with those characters so.
    for (size_t i = first, end = forms.size(); i < end; ++i) {
      std::string latin1 = latin1Of(forms[i]);
      if (latin1 != forms[i]) addForm(forms, latin1);
    }
  }
}

// The standard base64 of bytes, without padding.
std::string base64Of(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  uint32_t bits = 0;
  int count = 0;
  for (const char c : bytes) {
    bits = (bits << 8) | static_cast<unsigned char>(c);
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += kAlphabet[(bits >> count) & 0x3f];
    }
  }
  if (count > 0) out += kAlphabet[(bits << (6 - count)) & 0x3f];
  return out;
}

// The places in the text of the last bytes a stream of the search read,
// those it read in the middle of a form, so that a form found ends where
// the byte it ends with ends and begins where its first byte begins.
class Channel {
 public:
  explicit Channel(size_t capacity) : begins_(capacity), mask_(capacity - 1) {}

  // Reads byte, which the text gives at [begin, end), into runs when a form
  // ends with it.
  void Step(const PatternMatcher& forms, unsigned char byte, size_t begin, size_t end, SecretRuns& runs) {
    state_ = forms.Next(state_, byte);
    // A byte after which no form has begun is in no form found later.
    if (state_ != PatternMatcher::kStart) keep(forms, begin, end, runs);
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

 private:
  [[gnu::noinline]] void keep(const PatternMatcher& forms, size_t begin, size_t end, SecretRuns& runs) {
    begins_[read_++ & mask_] = begin;
    if (const uint32_t length = forms.Longest(state_)) runs.emplace_back(begins_[(read_ - length) & mask_], end);
  }

  PatternMatcher::State state_ = PatternMatcher::kStart;
  bool indent_ = false;
  std::vector<size_t> begins_;
  size_t read_ = 0;
  size_t mask_;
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

// Passes from i, a base64 character of kinds that begins no form, over the
// run of such characters, and counts them on in chars and the run of hex
// digits they end in digits. Returns where the run ends, or i where the
// runs grow to base64Run characters or hexRun digits. A run of hex digits
// inside the run of characters is no longer than it, and hexRun is no
// shorter than base64Run: only digits that go on from before can grow that
// long.
inline size_t countLetters(const std::array<uint32_t, 256>& kinds, const unsigned char* bytes, size_t i, size_t size,
                           size_t base64Run, size_t hexRun, size_t& chars, size_t& digits) {
  const size_t from = i;
  while (i < size && (kinds[bytes[i]] & kCounted)) ++i;
  const size_t run = i - from;
  if (chars + run >= base64Run) return from;
  size_t last = 0;
  while (last < run && (kinds[bytes[i - last - 1]] & kHexLetter)) ++last;
  if (last == run) {
    if (digits + run >= hexRun) return from;
    digits += run;
  } else {
    if (digits > 0) {
      size_t first = 0;
      while (kinds[bytes[from + first]] & kHexLetter) ++first;
      if (digits + first >= hexRun) return from;
    }
    digits = last;
  }
  chars += run;
  return i;
}

// One search of a text for the forms of Matchers.
class Search {
 public:
  Search(const HeldForms::Matchers& m, std::string_view text)
      : m_(m),
        text_(text),
        exact_(capacityFor(m.forms, text.size())),
        base64_{Channel(capacityFor(m.forms, text.size())), Channel(capacityFor(m.forms, text.size())),
                Channel(capacityFor(m.forms, text.size())), Channel(capacityFor(m.forms, text.size()))},
        hex_{Channel(capacityFor(m.forms, text.size())), Channel(capacityFor(m.forms, text.size()))} {}

  void Run(SecretRuns& runs) {
    const auto& passed = m_.passed;
    Layout layout;
    for (size_t i = 0; i < text_.size();) {
      if (exact_.Idle() && base64Chars_ == 0 && hexDigits_ == 0) {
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
        i = m_.fewGroupBegins ? passPlain<true>(i, layout) : passPlain<false>(i, layout);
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
        if (layout.LeavesOut(d, d.bytes[k])) continue;
        exact_.Step(m_.forms, d.bytes[k], i, d.end, runs);
        readBase64(d.bytes[k], i, d.end);
      }
      i = d.end;
    }
    endBase64();
    runs.insert(runs.end(), base64Runs_.begin(), base64Runs_.end());
  }

 private:
  static constexpr size_t npos = std::string_view::npos;

  // Whether no form has begun in any stream.
  bool idle() const {
    for (const Channel& channel : base64_) {
      if (!channel.Idle()) return false;
    }
    return exact_.Idle() && hex_[0].Idle() && hex_[1].Idle();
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
  template <bool kAskGroupBegins>
  [[gnu::noinline]] size_t passPlain(size_t i, Layout& layout) {
    const auto& kinds = m_.plain;
    const auto& groups = m_.groupBegins;
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
    const size_t size = text_.size();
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
          if (kinds[bytes[i]] & (kLetter | kHexLetter)) {
            const size_t letters = i;
            i = countLetters(kinds, bytes, i, size, base64Run, hexRun, chars, digits);
            if (i != letters) indent = escaped = false;
            if (i == size) break;
            // A run long enough to hold a form.
            if (kinds[bytes[i]] & (kLetter | kHexLetter)) break;
          }
          const unsigned char c = bytes[i];
          const uint32_t kind = kinds[c];
          if (kind == 0) break;
          if (kind & (kBreak | kBlank | kBegins)) {
            if (kind & kBreak) {
              escaped = indent && escaped;
              indent = true;
              continue;
            }
            if ((kind & kBlank) && indent) continue;
            if (kind & kBegins) {
              if (i + 1 == size) break;
              const uint32_t next = kinds[bytes[i + 1]];
              if (next == 0 || (next & kBreak) || m_.BeginPair(c, bytes[i + 1])) break;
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
            if (i + 1 == size) break;
            const uint32_t next = kinds[bytes[i + 1]];
            if (next == 0 || (next & kBreak) || m_.BeginPair(c, bytes[i + 1])) break;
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

  // Whether the group the window's last four characters make (the run's
  // characters chars - 3 ... chars) gives two bytes in a row that begin a
  // form, with the last byte of the group before it too.
  bool beginsInGroup(uint64_t window, size_t chars) const {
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
  std::string_view text_;
  Channel exact_;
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
  SecretRuns base64Runs_;
};

constexpr size_t kKeyBytes = 8;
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

HeldForms::Matchers::Matchers(PatternMatcher::Patterns made) : patterns(std::move(made)), forms(patterns) {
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
  }
  for (uint32_t x = 0; x < 64; ++x) {
    for (uint32_t y = 0; y < 64; ++y) {
      groupBegins[x << 6 | y] = static_cast<uint8_t>((begins[(x << 2 | y >> 4) & 0xff] ? 1 : 0) |
                                                     (begins[((x & 15) << 4 | y >> 2) & 0xff] ? 2 : 0) |
                                                     (begins[((x & 3) << 6 | y) & 0xff] ? 4 : 0));
    }
  }
  fewGroupBegins = std::count(groupBegins.begin(), groupBegins.end(), 0) >= 3 * 4096 / 4;
  size_t shortest = patterns.size() == 0 ? std::numeric_limits<size_t>::max() / 8 : patterns[0].size();
  for (size_t i = 1; i < patterns.size(); ++i) shortest = std::min(shortest, patterns[i].size());
  base64Run = std::max<size_t>((4 * shortest + 2) / 3, 1);
  hexRun = std::max<size_t>(2 * shortest, 1);
  for (int c = 0; c < 256; ++c) {
    if (!begins[c]) continue;
    for (const uint32_t lineBreak : {'\n', '\r'}) {
      mark(static_cast<uint32_t>(c), lineBreak);
      mark(lineBreak, static_cast<uint32_t>(c));
    }
  }
}

SecretRuns HeldForms::Find(std::string_view text) const {
  SecretRuns runs;
  if (levels_ == nullptr) return runs;
  for (const auto& m : *levels_) {
    Search(*m, text).Run(runs);
    m->whole.Find(text, runs);
  }
  normalise(runs);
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

namespace {

// Blanks and line breaks do not count: the stream leaves some of them out,
// and a value made of them is layout, no credential.
bool longEnough(std::string_view secret) {
  const auto layout = std::count_if(secret.begin(), secret.end(), [](char c) { return isLayout(static_cast<unsigned char>(c)); });
  return secret.size() - static_cast<size_t>(layout) >= SecretRegistry::kMinBytes;
}

// The automaton of the values of merged and of held[from, to), of which
// those that standing says are found as they stand only.
std::shared_ptr<const HeldForms::Matchers> build(const std::vector<std::shared_ptr<const HeldForms::Matchers>>& merged,
                                                 const std::deque<std::string>& held, const std::vector<bool>& standing,
                                                 size_t from, size_t to) {
  PatternMatcher::Patterns forms;
  std::vector<std::pair<std::string, bool>> whole;
  for (const auto& m : merged) {
    for (size_t i = 0; i < m->patterns.size(); ++i) forms.Add(m->patterns[i]);
    for (size_t i = 0; i < m->whole.values.size(); ++i) whole.emplace_back(m->whole.values[i], m->whole.wraps[i]);
  }
  for (size_t i = from; i < to; ++i) {
    const std::string& value = held[i];
    if (standing[i]) {
      whole.emplace_back(value, false);
    } else if (value.size() > SecretRegistry::kMaxFormBytes) {
      whole.emplace_back(value, false);
      std::string base64 = base64Of(value);
      std::string urlSafe = base64;
      std::replace(urlSafe.begin(), urlSafe.end(), '+', '-');
      std::replace(urlSafe.begin(), urlSafe.end(), '/', '_');
      if (urlSafe != base64) whole.emplace_back(std::move(urlSafe), true);
      whole.emplace_back(std::move(base64), true);
    } else {
      addForms(value, forms);
    }
  }
  auto matchers = std::make_shared<HeldForms::Matchers>(std::move(forms));
  for (auto& [value, wraps] : whole) matchers->whole.Add(std::move(value), wraps);
  return matchers;
}

// An automaton is merged with the one before it while that one holds no
// more than this many times its values: the automata then hold more values
// the older they are, by this factor at least, so that few of them hold
// any number of values, and a value is built again once for each of them.
constexpr size_t kMergeFactor = 4;

}  // namespace

void SecretRegistry::Add(std::string_view secret) { AddAll(std::span<const std::string_view>(&secret, 1)); }

void SecretRegistry::AddAll(std::span<const std::string> secrets) {
  std::vector<std::string_view> views(secrets.begin(), secrets.end());
  AddAll(views);
}

void SecretRegistry::AddAll(std::span<const std::string_view> secrets) { add(secrets, false); }

void SecretRegistry::AddAllAsTheyStand(std::span<const std::string> secrets) {
  std::vector<std::string_view> views(secrets.begin(), secrets.end());
  add(views, true);
}

void SecretRegistry::add(std::span<const std::string_view> secrets, bool asTheyStand) {
  std::lock_guard lock(mu_);
  // A value held already (the token of every call) changes nothing: one
  // held in every form stays so.
  for (const std::string_view secret : secrets) {
    if (!longEnough(secret) || known_.contains(secret)) continue;
    if (!exempt_.empty() && exempt_.contains(std::string(secret))) continue;
    known_.insert(held_.emplace_back(secret));
    standing_.push_back(asTheyStand);
  }
}

void SecretRegistry::Exempt(std::string_view value) {
  std::lock_guard lock(mu_);
  exempt_.emplace(value);
  if (!known_.contains(value)) return;
  known_.erase(value);
  const auto at = std::find(held_.begin(), held_.end(), value);
  standing_.erase(standing_.begin() + (at - held_.begin()));
  held_.erase(at);
  // The views of the values after it moved with them.
  known_.clear();
  for (const std::string& v : held_) known_.insert(v);
  counts_.clear();
  levels_.reset();
}

void SecretRegistry::refresh() const {
  size_t built = 0;
  for (const size_t count : counts_) built += count;
  if (built == held_.size()) return;
  HeldForms::Levels levels = levels_ ? *levels_ : HeldForms::Levels();
  size_t count = held_.size() - built;
  HeldForms::Levels merged;
  while (!counts_.empty() && counts_.back() <= kMergeFactor * count) {
    count += counts_.back();
    counts_.pop_back();
    merged.insert(merged.begin(), std::move(levels.back()));
    levels.pop_back();
  }
  levels.push_back(build(merged, held_, standing_, built, held_.size()));
  counts_.push_back(count);
  levels_ = std::make_shared<const HeldForms::Levels>(std::move(levels));
}

HeldForms SecretRegistry::Held() const {
  std::lock_guard lock(mu_);
  refresh();
  return HeldForms(levels_);
}

SecretRegistry& HeldSecrets() {
  // Never destroyed: gRPC's threads may still log while the process exits.
  static SecretRegistry* const registry = new SecretRegistry;
  return *registry;
}

}  // namespace tarvix::secrets
