// The escape grammar of the gate: how a text is read as the stream of bytes
// its escapes stand for. An echo may quote a secret for a URL, a JSON text,
// C, Go or Python, HTML or XML, or double its quotes, and may break a long
// line anywhere, inside an escape too; the stream reads all of those back to
// the bytes they stand for, leaving out line breaks and the blanks that
// indent the line after one. The forms (forms.h) and the search (search.h)
// both read texts by these rules alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvix::secrets::internal {

inline unsigned char byteAt(std::string_view text, size_t i) { return static_cast<unsigned char>(text[i]); }

inline bool isLineBreak(unsigned char c) { return c == '\n' || c == '\r'; }

inline bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }

inline bool isLayout(unsigned char c) { return isLineBreak(c) || isBlank(c); }

// A letter or a digit of ASCII: what the name of an HTML reference is made of.
inline bool isAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the stream leaves out c, the next byte read forwards; indent
// keeps whether the bytes left out before it end in a line break.
inline bool leavesOut(unsigned char c, bool& indent) {
  indent = isLineBreak(c) || (indent && isBlank(c));
  return indent;
}

// The value of a hex digit of either case; -1 for other bytes.
inline int hexValue(unsigned char c) {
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
// The value of a base64 character of either alphabet; -1 for other bytes.
inline int base64Value(unsigned char c) {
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
int simpleEscape(unsigned char c);

// The length of the backslash escape of a line break at text[i] (\n, \r,
// their octal, \x and \u escapes, written as they stand, or broken over
// lines where an echo wrapped the text inside one), or 0. A percent
// escape of one is none here: a percent encoder writes no escape inside
// another, and "%7%0A4" read as "%74" would hide a value ending "%7%0A"
// from the text that follows it.
size_t escapedBreakAt(std::string_view text, size_t i);

// Where the stream's next byte from text[i] on stands, past the line breaks,
// and the blanks and tabs that indent the line after one, at i. An echo that
// wraps a long escaped token may break the line inside an escape too.
// Inside a percent escape (escaped), a line break escaped there counts too:
// a value's own percent escape may hold one, which a JSON writer quoting the
// value escapes.
size_t pastBreaks(std::string_view text, size_t i, bool escaped = false);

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

// The escape that begins with the "%", backslash, "&" or "'" at text[i], if
// one does. Escaped line breaks inside a percent escape count only where
// the stream reads backslash escapes too (escapedBreaks), and a reference
// after a backslash ("\&quot;") only where it reads references too
// (references).
std::optional<Decoded> escapeAt(std::string_view text, size_t i, bool escapedBreaks = true, bool references = true);

// The escapes the stream reads: percent escapes, backslash escapes, the
// character references of HTML and XML, and a quote doubled. An echo may
// escape some of a value's own escapes and leave the others to the stream:
// Python's ascii() escapes its quotes one by one but not its references,
// an HTML writer that escapes "&" alone the other way round.
enum Escapes : unsigned {
  kPercent = 1,
  kBackslash = 2,
  kReferences = 4,
  kDoubledQuotes = 8,
  kAllEscapes = kPercent | kBackslash | kReferences | kDoubledQuotes,
};

// The bytes that may begin an escape.
inline bool beginsEscape(unsigned char c) { return c == '%' || c == '\\' || c == '&' || c == '\''; }

// What the place text[i] stands for where the stream reads escapes.
Decoded decodeAt(std::string_view text, size_t i, unsigned escapes = kAllEscapes);

// text as the stream reads it, or with only some of its escapes read: a
// value quoted for JSON reads in the stream with its own backslashes as
// they stand but its percent escapes read, one percent-encoded the other
// way round.
// With breaksEscaped, its own line breaks count as escaped ones, as a JSON
// writer that quotes it makes them.
// With afterBreak, it starts where an escaped line break ended: the blanks
// it begins with are indentation.
std::string streamOf(std::string_view text, unsigned escapes = kAllEscapes, bool breaksEscaped = false,
                     bool afterBreak = false);

// text without the line breaks and indentation the stream leaves out, its
// escapes as they stand: where an echo quoted a value, the stream reads
// this.
std::string withoutLayout(std::string_view text);

// The shapes of the escapes the stream reads, one letter a character:
// H a hex digit, O an octal one, D a decimal one, C a character a backslash
// makes a byte of; any other letter stands for itself. HTML's named
// references ("&ouml;") are escapes too, each as it stands
// (html::NamedReferences()).
inline constexpr std::string_view kEscapeShapes[] = {
    "%HH",     "\\C",      "\\xHH",     "\\OOO",      "\\uHHHH",   "\\uHHHH\\uHHHH", "\\U000HHHHH", "\\U0010HHHH",
    "''",      "&#D;",    "&#DD;",    "&#DDD;",    "&#DDDD;",  "&#DDDDD;",      "&#xH;",       "&#xHH;",
    "&#xHHH;", "&#xHHHH;", "&#XHH;",  "&#XHHHH;"};

// Whether c fits the letter of a shape.
bool fitsShape(char letter, unsigned char c);

}  // namespace tarvix::secrets::internal
