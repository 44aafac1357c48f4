// The escape grammar of the gate: how a text is read as the stream of bytes
// its escapes stand for. An echo may quote a secret for a URL, a JSON text,
// C, Go or Python, HTML or XML, or double its quotes, and may break a long
// line anywhere, inside an escape too; the stream reads all of those back to
// the bytes they stand for, leaving out line breaks and the blanks that
// indent the line after one. The forms (forms.h) and the search (search.h)
// both read texts by these rules alone.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix::secrets::internal {

inline unsigned char byteAt(std::string_view text, size_t i) { return static_cast<unsigned char>(text[i]); }

inline bool isLineBreak(unsigned char c) { return c == '\n' || c == '\r'; }

inline bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }

inline bool isLayout(unsigned char c) { return isLineBreak(c) || isBlank(c); }

// White space, as the loose reading reads the stream (search_text.h) and
// the forms it holds for it (forms.cc): a run of it in a value stands for
// a run of it in a text, whatever bytes either writes it in. A blank, a
// tab, the UTF-8 of a no-break space (U+00A0, HTML's "&nbsp;", which a
// page's reader sees as a blank), the line breaks the stream leaves out,
// and those YAML reads as line breaks that a writer leaves as they stand,
// indenting the line after them (the next line, U+0085, the line and the
// paragraph separators, U+2028 and U+2029, as PyYAML writes them with
// allow_unicode). A JSON text inside another is read a level further in
// (inside.h), where its escapes of white space are such white space.
struct LooseSpace {
  std::string_view bytes;
  // A line break, after which blanks may indent the next line.
  bool lineBreak = false;
  // The backslashes it begins with, which a JSON reader pairs from the
  // first of their run: where white space begins with some, it stands only
  // where the backslashes before it in their run are pairs of its own.
  size_t backslashes = 0;
};
inline constexpr LooseSpace kLooseSpaces[] = {{" "},
                                              {"\t"},
                                              {"\xc2\xa0"},
                                              {"\xc2\x85", true},
                                              {"\xe2\x80\xa8", true},
                                              {"\xe2\x80\xa9", true}};
inline constexpr size_t kLongestLooseSpace = [] {
  size_t longest = 0;
  for (const LooseSpace& space : kLooseSpaces) longest = std::max(longest, space.bytes.size());
  return longest;
}();
// What a byte of the stream begins of white space: kLooseBlank for a space
// of itself alone (a blank, a tab), kLooseLonger where it begins one of
// more bytes (and is none alone).
inline constexpr uint8_t kLooseBlank = 1;
inline constexpr uint8_t kLooseLonger = 2;
inline constexpr auto kLooseBegun = [] {
  std::array<uint8_t, 256> begun{};
  for (const LooseSpace& space : kLooseSpaces) {
    begun[static_cast<unsigned char>(space.bytes[0])] |= space.bytes.size() == 1 ? kLooseBlank : kLooseLonger;
  }
  // looseSpaceAt reads a no-break space and the next line by their bytes.
  if (begun[0xc2] != kLooseLonger) throw "0xc2 begins the no-break space and the next line alone";
  for (const LooseSpace& space : kLooseSpaces) {
    for (const LooseSpace& other : kLooseSpaces) {
      if (&space != &other && other.bytes.starts_with(space.bytes)) throw "a space begins another";
    }
  }
  return begun;
}();
// Whether space may stand after `before` backslashes in a row.
inline bool standsAfter(const LooseSpace& space, size_t before) {
  return space.backslashes == 0 || before % (2 * space.backslashes) == 0;
}
// The white space at bytes[i] of a stream, before which `before`
// backslashes stand in a row: its length, 0 where none stands there, and
// whether it is a line break. No space begins another, so the stream read
// byte by byte finds the same.
inline size_t looseSpaceAt(std::string_view bytes, size_t i, bool* lineBreak = nullptr, size_t before = 0) {
  const auto c = static_cast<unsigned char>(bytes[i]);
  const uint8_t begun = kLooseBegun[c];
  if (begun == 0) return 0;
  if (lineBreak != nullptr) *lineBreak = false;
  // Most white space: a blank or a tab, or a no-break space.
  if (begun == kLooseBlank) return 1;
  if (c == 0xc2) {
    const unsigned char next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    if (next == 0x85 && lineBreak != nullptr) *lineBreak = true;
    return next == 0xa0 || next == 0x85 ? 2 : 0;
  }
  for (const LooseSpace& space : kLooseSpaces) {
    if (bytes.substr(i, space.bytes.size()) == space.bytes && standsAfter(space, before)) {
      if (lineBreak != nullptr) *lineBreak = space.lineBreak;
      return space.bytes.size();
    }
  }
  return 0;
}

// YAML's escaped line break inside a double-quoted scalar: a backslash
// that ends a line, the line break and the blanks that indent the next
// line, which YAML reads as nothing: the length at text[i], 0 where none
// stands there. The search reads it so too (stream_readings.h), where the
// stream reads the backslash as a byte or with the next line's first
// letters as one escape ("\" and "b" of "horse \", "battery"): the white
// space of a line folded so is the blank before the backslash, as YAML's
// own examples write it, or the next line's escaped blank, as PyYAML does
// (yamlBlankAt); PyYAML in ASCII folds after an escape too.
inline size_t yamlFoldAt(std::string_view text, size_t i) {
  if (text[i] != '\\' || i + 1 >= text.size() || !isLineBreak(static_cast<unsigned char>(text[i + 1]))) return 0;
  size_t end = i + 1;
  if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
  ++end;
  while (end < text.size() && isBlank(static_cast<unsigned char>(text[end]))) ++end;
  return end - i;
}

// YAML's escaped blank or tab ("\ "), which PyYAML writes after a fold:
// its length at text[i], 0 where none stands there.
inline size_t yamlBlankAt(std::string_view text, size_t i) {
  return text[i] == '\\' && i + 1 < text.size() && isBlank(static_cast<unsigned char>(text[i + 1])) ? 2 : 0;
}

// Whether YAML's fold that ends at foldEnd goes on with PyYAML's escaped
// blank: there the loose reading reads the fold as YAML does and passes
// over the backslash the stream reads (StreamReadings::Fold, looseStreamOf).
inline bool foldGoesOnWithEscapedBlank(std::string_view text, size_t foldEnd) {
  return foldEnd < text.size() && yamlBlankAt(text, foldEnd) != 0;
}

// A letter or a digit of ASCII: what the name of an HTML reference is made of.
inline bool isAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the stream leaves out c, the next byte read forwards; indent
// keeps whether the bytes left out before it end in a line break.
inline bool leavesOut(unsigned char c, bool& indent) {
  indent = isLineBreak(c) || (indent && isBlank(c));
  return indent;
}

// The value of a hex digit of either case; -1 for other bytes.
inline constexpr auto kHexValues = [] {
  std::array<int8_t, 256> t{};
  t.fill(-1);
  for (int v = 0; v < 10; ++v) t['0' + v] = static_cast<int8_t>(v);
  for (int v = 0; v < 6; ++v) t['a' + v] = t['A' + v] = static_cast<int8_t>(v + 10);
  return t;
}();
constexpr int hexValue(unsigned char c) { return kHexValues[c]; }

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

// The letters a backslash makes a byte of in JSON, C or Go, and the bytes.
struct SimpleEscape {
  char letter;
  char byte;
};
inline constexpr SimpleEscape kSimpleEscapes[] = {{'"', '"'},   {'\\', '\\'}, {'/', '/'},   {'\'', '\''},
                                                  {'a', '\a'},  {'b', '\b'},   {'f', '\f'},  {'n', '\n'},
                                                  {'r', '\r'},  {'t', '\t'},   {'v', '\v'}};

// What an escape stands for.
enum class Stands : uint8_t {
  kByte,       // one byte: the value of the digits (or of the simple escape)
  kCodePoint,  // a character, as its UTF-8
  // UTF-16's two units of one character beyond the first plane: the row
  // before, twice, where the first is a high surrogate and the second a
  // low one
  kSurrogates,
};

// One escape the stream reads: its shape, one letter a character (H a hex
// digit, O an octal one, D a decimal one, C a letter of kSimpleEscapes; any
// other letter stands for itself), which of the escapes it is, what it
// stands for, and the largest value that is one ("\\777" is none). The
// stream reads each escape by its row alone; so do the forms where a text's
// escape takes in a value's first or last bytes, the encoders an echo writes
// a value with, and the tests and the fuzz target. A shape of no digits
// stands for its last letter ("''" a quote), or for its character where
// it names one (YAML's "\\_", a no-break space).
// The references of HTML and XML are read by their rows' letters with as
// many digits as they have (the rows hold those an echo writes, and that a
// value's ends may fill), with their semicolon or without, and by their
// names too (html::NamedReferences(), each as it stands, Latin-1's and
// HTML's own without their semicolon too).
struct EscapeRule {
  std::string_view shape;
  Escapes kind;
  Stands stands = Stands::kByte;
  uint32_t most = 0xff;
  // Whether an echo writes line breaks, tabs and blanks so (a JSON, C or
  // Python writer): the stream passes over those where an echo wrapped a
  // value's escaped text.
  bool layout = false;
  // The character a shape of no digits names, where it is not its last
  // letter; -1 for none.
  int32_t named = -1;
};
inline constexpr EscapeRule kEscapeRules[] = {
    {"%HH", kPercent},
    {"\\C", kBackslash, Stands::kByte, 0xff, true},
    {"\\xHH", kBackslash, Stands::kByte, 0xff, true},
    {"\\OOO", kBackslash, Stands::kByte, 0xff, true},
    // A NUL without the octal digits after it that C, Python and YAML read
    // it by.
    {"\\0", kBackslash, Stands::kByte, 0xff, false, 0},
    {"\\uHHHH", kBackslash, Stands::kCodePoint, 0xffff, true},
    {"\\uHHHH\\uHHHH", kBackslash, Stands::kSurrogates, 0x10ffff},
    {"\\U000HHHHH", kBackslash, Stands::kCodePoint, 0x10ffff},
    {"\\U0010HHHH", kBackslash, Stands::kCodePoint, 0x10ffff},
    // A code point by as many hex digits as it needs, in braces: Rust's
    // {:?}, ES6 and Swift ("\\u{a0}"), and Perl ("\\x{e9}").
    {"\\u{H}", kBackslash, Stands::kCodePoint, 0x10ffff},
    {"\\u{HH}", kBackslash, Stands::kCodePoint, 0x10ffff},
    {"\\u{HHH}", kBackslash, Stands::kCodePoint, 0x10ffff},
    {"\\u{HHHH}", kBackslash, Stands::kCodePoint, 0x10ffff},
    {"\\u{HHHHH}", kBackslash, Stands::kCodePoint, 0x10ffff},
    {"\\u{HHHHHH}", kBackslash, Stands::kCodePoint, 0x10ffff},
    {"\\x{H}", kBackslash, Stands::kCodePoint, 0x10ffff},
    {"\\x{HH}", kBackslash, Stands::kCodePoint, 0x10ffff},
    {"\\x{HHH}", kBackslash, Stands::kCodePoint, 0x10ffff},
    {"\\x{HHHH}", kBackslash, Stands::kCodePoint, 0x10ffff},
    {"\\x{HHHHH}", kBackslash, Stands::kCodePoint, 0x10ffff},
    {"\\x{HHHHHH}", kBackslash, Stands::kCodePoint, 0x10ffff},
    // YAML's names of the characters its double-quoted style escapes that
    // JSON has no letter for: a no-break space, the next line, the line and
    // the paragraph separators.
    {"\\_", kBackslash, Stands::kCodePoint, 0x10ffff, false, 0xa0},
    {"\\N", kBackslash, Stands::kCodePoint, 0x10ffff, false, 0x85},
    {"\\L", kBackslash, Stands::kCodePoint, 0x10ffff, false, 0x2028},
    {"\\P", kBackslash, Stands::kCodePoint, 0x10ffff, false, 0x2029},
    {"''", kDoubledQuotes},
    {"&#D;", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#DD;", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#DDD;", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#DDDD;", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#DDDDD;", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#xH;", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#xHH;", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#xHHH;", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#xHHHH;", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#XHH;", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#XHHHH;", kReferences, Stands::kCodePoint, 0x10ffff},
    // HTML reads a numeric reference without its semicolon too, its digits
    // up to the first byte that is none ("w&#246rd", "it&#x27s").
    {"&#D", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#DD", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#DDD", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#DDDD", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#DDDDD", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#xH", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#xHH", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#xHHH", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#xHHHH", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#XHH", kReferences, Stands::kCodePoint, 0x10ffff},
    {"&#XHHHH", kReferences, Stands::kCodePoint, 0x10ffff},
};

// The shapes of kEscapeRules, in their order.
inline constexpr auto kEscapeShapes = [] {
  std::array<std::string_view, std::size(kEscapeRules)> shapes{};
  for (size_t k = 0; k < shapes.size(); ++k) shapes[k] = kEscapeRules[k].shape;
  return shapes;
}();

// The base of the digit a letter of a shape stands for; 0 for other
// letters.
constexpr int baseOf(char letter) { return letter == 'H' ? 16 : letter == 'O' ? 8 : letter == 'D' ? 10 : 0; }

// The bytes that may begin an escape, and the escapes each begins: the
// first letters of the rows.
inline constexpr auto kEscapesBegun = [] {
  std::array<uint8_t, 256> kinds{};
  for (const EscapeRule& rule : kEscapeRules) kinds[static_cast<unsigned char>(rule.shape[0])] |= rule.kind;
  return kinds;
}();
inline constexpr size_t kIntroducerCount = [] {
  size_t count = 0;
  for (const uint8_t kinds : kEscapesBegun) count += kinds != 0;
  return count;
}();
inline constexpr auto kEscapeIntroducers = [] {
  std::array<unsigned char, kIntroducerCount> bytes{};
  size_t count = 0;
  for (size_t c = 0; c < kEscapesBegun.size(); ++c) {
    if (kEscapesBegun[c] != 0) bytes[count++] = static_cast<unsigned char>(c);
  }
  return bytes;
}();

// The byte a backslash and c stand for in JSON, C or Go; -1 for none.
inline int simpleEscape(unsigned char c) {
  static constexpr auto table = [] {
    std::array<int16_t, 256> t{};
    t.fill(-1);
    for (const SimpleEscape& e : kSimpleEscapes) t[static_cast<unsigned char>(e.letter)] = static_cast<unsigned char>(e.byte);
    return t;
  }();
  return table[c];
}

// The escape of shape (one of kEscapeRules') that stands for value: its
// digits in capitals with upper. Digits a shape of decimals has no room for
// go before its first, as a reference writes a number; empty where the
// shape writes no such byte (a C letter for a byte of no simple escape).
std::string escapeOf(std::string_view shape, uint32_t value, bool upper = false);

// shape where it is one of kEscapeRules': so that the encoders write only
// the escapes the stream reads.
consteval std::string_view ruled(std::string_view shape) {
  for (const EscapeRule& rule : kEscapeRules) {
    if (rule.shape == shape) return shape;
  }
  throw "no such escape";
}

// The length of the backslash escape of a line break at text[i] (\n, \r,
// their octal, \x and \u escapes, written as they stand, or broken over
// lines where an echo wrapped the text inside one), or 0. A percent
// escape of one is none here: a percent encoder writes no escape inside
// another, and "%7%0A4" read as "%74" would hide a value ending "%7%0A"
// from the text that follows it.
size_t escapedBreakAt(std::string_view text, size_t i);

// An escaped line break cut where a value ends or begins: the text beside
// the value holds the rest of it, which a percent escape or a reference
// may hold inside. length is how many of the value's bytes it takes (line
// breaks wrapped inside counted), rest the bytes of one such escape the
// text holds: what completes it after the value, or begins it before.
struct CutBreak {
  size_t length = 0;
  std::string_view rest;
};
// The beginning of an escaped line break that text ends in ("\", "\u00"),
// if it does.
std::optional<CutBreak> cutBreakAtEnd(std::string_view text);
// The ends of an escaped line break that text may begin with ("n", "0a"
// of "\x0a"), each length once.
std::vector<CutBreak> cutBreaksAtStart(std::string_view text);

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

// Adds to d the UTF-8 bytes of the code point cp.
void appendUtf8(Decoded& d, uint32_t cp);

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

// The bytes that may begin an escape.
inline bool beginsEscape(unsigned char c) { return kEscapesBegun[c] != 0; }

// What the place text[i] stands for where the stream reads escapes.
Decoded decodeAt(std::string_view text, size_t i, unsigned escapes = kAllEscapes);

// What YAML reads at text[at] of a double-quoted scalar after a fold: a
// fold as nothing, an escaped blank or tab as itself, its NUL, and else
// what the stream reads. With escapes, a backslash that ends a line is no fold but
// an echo that wrapped the escape it begins, which the stream reads.
Decoded yamlDecodedAt(std::string_view text, size_t at, bool escapes = false);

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

// text as YAML reads a double-quoted scalar of it, where it is folded
// (yamlDecodedAt), the line breaks and indentation the stream leaves out
// left out too.
std::string yamlStreamOf(std::string_view text);

// text as the stream's loose reading reads it: where a backslash ends a
// line before YAML's escaped blank (PyYAML's fold), that reading reads the
// fold as YAML does, nothing, and passes over the byte the stream reads
// there (StreamReadings::Fold); elsewhere as the stream.
std::string looseStreamOf(std::string_view text);

// text without the line breaks and indentation the stream leaves out, its
// escapes as they stand: where an echo quoted a value, the stream reads
// this.
std::string withoutLayout(std::string_view text);

// Whether an escape begins at text[at] whose letters (without the layout
// the stream leaves out inside it) end with those of bytes, or begin with
// them: where a value's first (last) bytes are those letters, the escape
// takes them in.
bool escapeEndsWith(std::string_view text, size_t at, std::string_view bytes);
bool escapeBeginsWith(std::string_view text, size_t at, std::string_view bytes);

// Whether c fits the letter of a shape.
bool fitsShape(char letter, unsigned char c);

}  // namespace tarvix::secrets::internal
