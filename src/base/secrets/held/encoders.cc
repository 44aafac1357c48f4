// The forms an echo writes a value in, each a row of kForms with its
// encoder: how JSON, Go, C, Python and HTML quote a text, how a URL or a
// form encodes it, how a word wrapper, YAML and a page write its blanks,
// and its base64 and hex.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/html/references.h"
#include "base/secrets/held/forms.h"
#include "base/secrets/readings/escapes.h"
#include "base/text/utf8.h"

namespace tarvix::secrets::internal {

namespace {

// The code point of the UTF-8 character at text[i], and its length; a byte
// that begins none is a character of its own, with no code point (-1).
std::pair<int32_t, size_t> utf8At(std::string_view text, size_t i) {
  const text::DecodedRune rune = text::DecodeRune(text.substr(i));
  if (rune.rune == text::kRuneError && rune.size == 1) return {-1, 1};
  return {static_cast<int32_t>(rune.rune), rune.size};
}

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

void appendHex(std::string& out, uint32_t value, int digits, const char* alphabet = kLowerDigits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += alphabet[value >> shift & 0xf];
}

// The U escape of a code point beyond the first plane.
std::string bigEscapeOf(uint32_t cp) {
  return cp < 0x100000 ? escapeOf(ruled("\\U000HHHHH"), cp) : escapeOf(ruled("\\U0010HHHH"), cp - 0x100000);
}

// How a JSON writer quotes a text.
enum JsonStyle : unsigned {
  kJsonPlain = 0,
  kJsonAscii = 1,      // every character outside ASCII, and DEL, as \uXXXX
  kJsonSlash = 2,      // "/" as "\/"
  kJsonEvery = 4,      // every character as \uXXXX but a quote and a backslash
  kJsonUpper = 8,      // the digits of \uXXXX in capitals
};

// bytes as a JSON writer quotes them; a byte that begins no UTF-8
// character stands as it is.
std::string jsonOf(std::string_view bytes, unsigned style) {
  std::string out;
  const auto unit = [&](uint32_t u) { out += escapeOf(ruled("\\uHHHH"), u, (style & kJsonUpper) != 0); };
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = byteAt(bytes, i);
    const auto [cp, length] = utf8At(bytes, i);
    i += length;
    const bool wide = cp >= 0 && ((style & kJsonEvery) || cp < 0x20 || ((style & kJsonAscii) && cp >= 0x7f));
    if (c == '"' || c == '\\' || ((style & kJsonSlash) && c == '/') ||
        (!(style & kJsonEvery) && (c == '\n' || c == '\r' || c == '\t' || c == '\b' || c == '\f'))) {
      out += escapeOf(ruled("\\C"), c);
    } else if (wide && cp >= 0x10000) {
      unit(0xd800 + ((static_cast<uint32_t>(cp) - 0x10000) >> 10));
      unit(0xdc00 + ((static_cast<uint32_t>(cp) - 0x10000) & 0x3ff));
    } else if (wide) {
      unit(static_cast<uint32_t>(cp));
    } else {
      out.append(bytes.substr(i - length, length));
    }
  }
  return out;
}

// bytes as Go quotes them (%q), in ASCII (%+q) or not.
std::string goOf(std::string_view bytes, bool ascii) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = byteAt(bytes, i);
    const auto [cp, length] = utf8At(bytes, i);
    i += length;
    // Go names the bytes C does, but for a slash and a single quote.
    static constexpr std::string_view kNamed = "\"\\\a\b\f\n\r\t\v";
    if (cp >= 0 && kNamed.find(static_cast<char>(c)) != std::string_view::npos) {
      out += escapeOf(ruled("\\C"), c);
    } else if (cp < 0 || cp < 0x20 || cp == 0x7f) {
      out += escapeOf(ruled("\\xHH"), c);
    } else if (ascii && cp >= 0x10000) {
      out += bigEscapeOf(static_cast<uint32_t>(cp));
    } else if (ascii && cp >= 0x80) {
      out += escapeOf(ruled("\\uHHHH"), static_cast<uint32_t>(cp));
    } else {
      out.append(bytes.substr(i - length, length));
    }
  }
  return out;
}

// C's quoting: a quote and a backslash escaped, every byte outside
// printable ASCII in octal.
std::string cOctalOf(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '"' || b == '\\') {
      out += escapeOf(ruled("\\C"), b);
    } else if (b < 0x20 || b >= 0x7f) {
      out += escapeOf(ruled("\\OOO"), b);
    } else {
      out += c;
    }
  }
  return out;
}

// Every byte escaped in shape, its digits in capitals.
std::string everyByteOf(std::string_view bytes, std::string_view shape) {
  std::string out;
  for (const char c : bytes) out += escapeOf(shape, static_cast<unsigned char>(c), true);
  return out;
}

// Python's ascii(): a backslash and a single quote escaped, \n \r \t,
// \xNN for the other code points below U+0100 outside printable ASCII (and
// for a byte that begins no character), \uXXXX and \UXXXXXXXX above.
std::string pythonOf(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto [read, length] = utf8At(bytes, i);
    const uint32_t cp = read < 0 ? byteAt(bytes, i) : static_cast<uint32_t>(read);
    i += length;
    if (cp == '\\' || cp == '\'' || cp == '\n' || cp == '\r' || cp == '\t') {
      out += escapeOf(ruled("\\C"), cp);
    } else if (read < 0 || cp < 0x20 || (cp >= 0x7f && cp < 0x100)) {
      out += escapeOf(ruled("\\xHH"), cp);
    } else if (cp >= 0x10000) {
      out += bigEscapeOf(cp);
    } else if (cp >= 0x80) {
      out += escapeOf(ruled("\\uHHHH"), cp);
    } else {
      out += static_cast<char>(cp);
    }
  }
  return out;
}

// Whether a writer that escapes only what it does not print (Python's
// repr(), Rust's {:?}, Swift) writes the code point cp as it stands: not
// a control character, a format character, a space but the blank, a line or
// paragraph separator, a private use one.
bool printsAsItStands(uint32_t cp) {
  constexpr std::pair<uint32_t, uint32_t> kUnprinted[] = {
      {0x00, 0x1f},       {0x7f, 0xa0},       {0xad, 0xad},       {0x600, 0x605},   {0x61c, 0x61c},
      {0x6dd, 0x6dd},     {0x70f, 0x70f},     {0x1680, 0x1680},   {0x180e, 0x180e}, {0x2000, 0x200f},
      {0x2028, 0x202f},   {0x205f, 0x2064},   {0x2066, 0x206f},   {0x3000, 0x3000}, {0xd800, 0xf8ff},
      {0xfeff, 0xfeff},   {0xfff9, 0xfffb},   {0xe0001, 0xe0001}, {0xe0020, 0xe007f}, {0xf0000, 0x10ffff}};
  return std::none_of(std::begin(kUnprinted), std::end(kUnprinted),
                      [&](const auto& range) { return cp >= range.first && cp <= range.second; });
}

// Python's repr(): as ascii(), but the characters it prints outside ASCII
// as they stand.
std::string pythonReprOf(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto [read, length] = utf8At(bytes, i);
    const uint32_t cp = read < 0 ? byteAt(bytes, i) : static_cast<uint32_t>(read);
    if (read >= 0x80 && printsAsItStands(cp)) {
      out.append(bytes.substr(i, length));
    } else {
      out += pythonOf(bytes.substr(i, length));
    }
    i += length;
  }
  return out;
}

// bytes with each character below U+0100 that Python's repr() escapes as
// one byte, as the stream reads its \xNN.
std::string reprLatin1Of(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto [cp, length] = utf8At(bytes, i);
    if (cp >= 0x80 && cp < 0x100 && !printsAsItStands(static_cast<uint32_t>(cp))) {
      out += static_cast<char>(cp);
    } else {
      out.append(bytes.substr(i, length));
    }
    i += length;
  }
  return out;
}

// A code point in braces by as many hex digits as it needs ("\u{a0}",
// "\x{e9}"), in capitals with upper.
std::string bracedOf(std::string_view shape, uint32_t cp, bool upper) {
  int digits = 1;
  while (digits < 6 && cp >> (4 * digits) != 0) ++digits;
  static constexpr std::array<std::string_view, 6> kU = {ruled("\\u{H}"),    ruled("\\u{HH}"),    ruled("\\u{HHH}"),
                                                         ruled("\\u{HHHH}"), ruled("\\u{HHHHH}"), ruled("\\u{HHHHHH}")};
  static constexpr std::array<std::string_view, 6> kX = {ruled("\\x{H}"),    ruled("\\x{HH}"),    ruled("\\x{HHH}"),
                                                         ruled("\\x{HHHH}"), ruled("\\x{HHHHH}"), ruled("\\x{HHHHHH}")};
  return escapeOf((shape == "x" ? kX : kU)[static_cast<size_t>(digits - 1)], cp, upper);
}

// How a writer of braced code points quotes a text.
enum BracedStyle : unsigned {
  kBracedUnprinted = 0,  // Rust's {:?}: what it does not print, in lower case
  kBracedOutsideAscii = 1,  // ES6 and Swift source: every character outside ASCII, in capitals
  kBracedPerl = 2,          // Perl: every character outside ASCII as \x{…}
};

// bytes quoted with braced code points: a quote and a backslash escaped,
// \t \r \n, NUL as \0 (Rust's), and the characters of the style in braces.
// A byte that begins no character stands as it is.
std::string bracedQuoteOf(std::string_view bytes, BracedStyle style) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = byteAt(bytes, i);
    const auto [cp, length] = utf8At(bytes, i);
    i += length;
    const bool braced = cp >= 0 && (style == kBracedUnprinted ? !printsAsItStands(static_cast<uint32_t>(cp)) : cp < 0x20 || cp >= 0x7f);
    if (c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\t') {
      out += escapeOf(ruled("\\C"), c);
    } else if (c == 0 && style == kBracedUnprinted) {
      out += "\\0";
    } else if (braced) {
      out += bracedOf(style == kBracedPerl ? "x" : "u", static_cast<uint32_t>(cp), style == kBracedOutsideAscii);
    } else {
      out.append(bytes.substr(i - length, length));
    }
  }
  return out;
}

// Whether what the stream reads of an escape (or a byte) is a quote or a
// line break, which the stream leaves out and the loose reading may read as
// nothing (a line separator too); after one, a blank that indents.
bool joinsQuotes(const Decoded& d, bool afterBreak) {
  const std::string_view read(reinterpret_cast<const char*>(d.bytes.data()), d.count);
  if (read.empty() || read == "\"" || (read.size() == 1 && isLineBreak(byteAt(read, 0)))) return true;
  if (afterBreak && read.size() == 1 && isBlank(byteAt(read, 0))) return true;
  bool lineBreak = false;
  return looseSpaceAt(read, 0, &lineBreak) == read.size() && lineBreak;
}

// A CSV field's quoting: its double quotes doubled, those away from its
// edges (see the row): of a run of quotes at its first byte or its last,
// none. The run is the one the stream reads, which escapes of quotes and
// line breaks go on with: a quote doubled before the backslash of an
// escaped quote at the value's end would read as one more, the text's.
std::string csvOf(std::string_view bytes) {
  size_t lead = bytes.size();  // where the run at the first byte ends
  size_t trail = 0;            // where the run at the last byte begins
  bool afterBreak = false;
  for (size_t i = 0; i < bytes.size();) {
    const Decoded d = decodeAt(bytes, i);
    const size_t end = std::max(d.end, i + 1);
    if (joinsQuotes(d, afterBreak)) {
      if (d.count != 0) afterBreak = !(d.count == 1 && d.bytes[0] == '"');
    } else {
      lead = std::min(lead, i);
      trail = end;
      afterBreak = false;
    }
    i = end;
  }
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    out += bytes[i];
    if (bytes[i] == '"' && i >= lead && i < trail) out += '"';
  }
  return out;
}

// HTML's references of the five characters it must escape, by name, or
// with every character outside printable ASCII as a numeric one too.
// With bare, the numeric ones without their semicolon where the byte after
// them is neither one of their digits nor a semicolon, as HTML reads them.
std::string htmlOf(std::string_view bytes, bool numeric, bool bare = false) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto [cp, length] = utf8At(bytes, i);
    const char c = bytes[i];
    i += length;
    // The shape of the reference of c, with its semicolon and without; the
    // stream reads the digits of one without past line breaks.
    const auto numbered = [&](std::string_view shape, std::string_view without, uint32_t value) {
      const size_t next = pastBreaks(bytes, i);
      const bool goesOn = next < bytes.size() && (bytes[next] == ';' || fitsShape(without.back(), byteAt(bytes, next)));
      out += escapeOf(bare && !goesOn ? without : shape, value);
    };
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      if (numeric) {
        numbered(ruled("&#xHH;"), ruled("&#xHH"), '"');
      } else {
        out += "&quot;";
      }
    } else if (c == '\'') {
      if (numeric) {
        numbered(ruled("&#xHH;"), ruled("&#xHH"), '\'');
      } else {
        out += escapeOf(ruled("&#DD;"), '\'');
      }
    } else if (numeric && cp >= 0 && (cp < 0x20 || cp >= 0x7f)) {
      numbered(ruled("&#D;"), ruled("&#D"), static_cast<uint32_t>(cp));
    } else {
      out.append(bytes.substr(i - length, length));
    }
  }
  return out;
}

// The name in capitals of the character cp, where HTML reads one ("AMP").
std::optional<std::string_view> capitalNameOf(uint32_t cp) {
  for (const html::NamedReference& r : html::NamedReferences()) {
    if (r.codePoint == cp && r.name != html::ReferenceNameOf(cp)) return r.name;
  }
  return std::nullopt;
}

// Every character that has a name of HTML's written by it ("&ouml;",
// "&amp;", "&euro;"), as a writer of HTML 4's entities writes a text; with
// bare, without the semicolon where HTML reads the name so and no letter,
// digit or semicolon follows ("&ouml"); with capitals, by its name in
// capitals where it has one ("&AMP").
std::string htmlNamedOf(std::string_view bytes, bool bare = false, bool capitals = false) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto [cp, length] = utf8At(bytes, i);
    std::optional<std::string_view> name = cp >= 0 ? html::ReferenceNameOf(static_cast<uint32_t>(cp)) : std::nullopt;
    if (name && capitals) name = capitalNameOf(static_cast<uint32_t>(cp)).value_or(*name);
    if (name) {
      out += '&';
      out += *name;
      const size_t next = i + length;
      if (!bare || !html::ReadWithoutSemicolon(*name) ||
          (next < bytes.size() && (isAsciiAlnum(byteAt(bytes, next)) || bytes[next] == ';'))) {
        out += ';';
      }
    } else {
      out.append(bytes.substr(i, length));
    }
    i += length;
  }
  return out;
}

// value with each blank between two letters or digits as lineBreak, as a
// word wrapper (Python's textwrap, YAML's folded scalars) breaks a line.
std::string wrappedAtBlanks(std::string_view value, std::string_view lineBreak) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == ' ' && i > 0 && i + 1 < value.size() && isAsciiAlnum(byteAt(value, i - 1)) &&
        isAsciiAlnum(byteAt(value, i + 1))) {
      out += lineBreak;
    } else {
      out += value[i];
    }
  }
  return out;
}

// Whether the blank at value[i] indents the line after the value's own
// line break: the stream leaves it out, as a page's reader does.
bool indents(std::string_view value, size_t i) {
  while (i > 0 && isBlank(byteAt(value, i - 1))) --i;
  return i > 0 && isLineBreak(byteAt(value, i - 1));
}

// value in YAML's double-quoted style as PyYAML folds it (its
// write_double_quoted): JSON's escapes, and a long line broken at a blank,
// the line ending in a backslash (an escaped line break) and the next
// beginning with the blank escaped ("\\ "), here at every blank between
// others but those that indent a line.
std::string yamlFoldedOf(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size();) {
    const size_t length = text::DecodeRune(value.substr(i)).size;
    if (value[i] == ' ' && i > 0 && i + 1 < value.size() && !indents(value, i)) out += "\\\n  \\";
    out += jsonOf(value.substr(i, length), kJsonPlain);
    i += length;
  }
  return out;
}

// value in YAML's double-quoted style in ASCII, as PyYAML writes it by
// default (its write_double_quoted, without allow_unicode): a quote and a
// backslash escaped, the characters it names by a letter so ("\\t",
// "\\_" for a no-break space), every other outside printable ASCII as
// \xXX, \uXXXX or \UXXXXXXXX by its code point, in capitals (a byte that
// begins no character by itself). With a width, folded where a line grows
// longer, as PyYAML folds it: at a blank, the line ending in a backslash and
// the next beginning with the blank escaped, and after an escape, the next
// line beginning with what follows it.
std::string yamlAsciiOf(std::string_view value, size_t width = 0) {
  static constexpr std::pair<uint32_t, char> kNamed[] = {
      {0, '0'},    {0x07, 'a'}, {0x08, 'b'},   {0x09, 't'},    {0x0a, 'n'},   {0x0b, 'v'},   {0x0c, 'f'},  {0x0d, 'r'},
      {0x1b, 'e'}, {'"', '"'},  {'\\', '\\'}, {0x85, 'N'}, {0xa0, '_'}, {0x2028, 'L'}, {0x2029, 'P'}};
  constexpr std::string_view kIndent = "\n  ";
  std::vector<std::pair<int32_t, size_t>> chars;  // code point (-1 for a lone byte) and place
  for (size_t i = 0; i < value.size();) {
    const auto [cp, length] = utf8At(value, i);
    chars.emplace_back(cp, i);
    i += length;
  }
  chars.emplace_back(-2, value.size());
  std::string out;
  size_t column = 1;  // after the quote
  size_t start = 0;   // the first character not written
  for (size_t end = 0; end < chars.size(); ++end) {
    const int32_t cp = chars[end].first;
    const bool last = end + 1 == chars.size();
    if (last || cp < 0x20 || cp > 0x7e || cp == '"' || cp == '\\' || cp == 0xfeff) {
      if (start < end) {
        out.append(value.substr(chars[start].second, chars[end].second - chars[start].second));
        column += end - start;
        start = end;
      }
      if (!last) {
        const size_t before = out.size();
        const auto named = std::find_if(std::begin(kNamed), std::end(kNamed),
                                        [&](const auto& n) { return cp >= 0 && n.first == static_cast<uint32_t>(cp); });
        if (named != std::end(kNamed)) {
          out += '\\';
          out += named->second;
        } else if (cp < 0) {
          out += escapeOf(ruled("\\xHH"), byteAt(value, chars[end].second), true);
        } else if (cp <= 0xff) {
          out += escapeOf(ruled("\\xHH"), static_cast<uint32_t>(cp), true);
        } else if (cp <= 0xffff) {
          out += escapeOf(ruled("\\uHHHH"), static_cast<uint32_t>(cp), true);
        } else {
          out += bigEscapeOf(static_cast<uint32_t>(cp));
        }
        column += out.size() - before;
        start = end + 1;
      }
    }
    const size_t characters = chars.size() - 1;
    if (width != 0 && end > 0 && end + 1 < characters && (cp == ' ' || start >= end) &&
        static_cast<std::ptrdiff_t>(column + end) - static_cast<std::ptrdiff_t>(start) > static_cast<std::ptrdiff_t>(width)) {
      if (start < end) {
        out.append(value.substr(chars[start].second, chars[end].second - chars[start].second));
        start = end;
      }
      out += '\\';
      out += kIndent;
      column = kIndent.size() - 1;
      if (chars[start].first == ' ') {
        out += '\\';
        ++column;
      }
    }
  }
  return out;
}

// value in YAML's double-quoted style as its own examples fold it: JSON's
// escapes, and a line broken after a blank, ending in a backslash, at every
// blank between two others that are no blanks (the fold leaves out the
// next line's indentation, and a blank after it with it).
std::string yamlFoldedAfterBlanksOf(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size();) {
    const size_t length = text::DecodeRune(value.substr(i)).size;
    out += jsonOf(value.substr(i, length), kJsonPlain);
    if (value[i] == ' ' && i > 0 && i + 1 < value.size() && !isLayout(byteAt(value, i - 1)) &&
        !isLayout(byteAt(value, i + 1))) {
      out += "\\\n  ";
    }
    i += length;
  }
  return out;
}

// value with its blanks between others written as blank, quoted by levels
// JSON writers one inside another, the first in ASCII with ascii (as
// Python's json.dumps writes a no-break space).
std::string jsonLevelsOf(std::string_view value, std::string_view blank, int levels, bool ascii) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == ' ' && i > 0 && i + 1 < value.size() && !isLayout(byteAt(value, i - 1)) &&
        !isLayout(byteAt(value, i + 1))) {
      out += blank;
    } else {
      out += value[i];
    }
  }
  for (int level = 0; level < levels; ++level) out = jsonOf(out, level == 0 && ascii ? kJsonAscii : kJsonPlain);
  return out;
}

// value with each blank written as with; with indentation, those that
// indent a line too.
std::string blanksAs(std::string_view value, std::string_view with, bool indentation) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == ' ' && (indentation || !indents(value, i))) {
      out += with;
    } else {
      out += value[i];
    }
  }
  return out;
}

// How a percent encoder writes the bytes it escapes.
enum PercentStyle : unsigned {
  kPercentEvery = 0,
  kPercentForm = 1,    // a blank as "+"
  kPercentLines = 2,   // line breaks and the indentation after them as they stand
};

// Every byte but the unreserved ones of a URL as a percent escape.
std::string percentOf(std::string_view bytes, unsigned style) {
  std::string out;
  bool indent = false;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const bool left = (style & kPercentLines) && leavesOut(b, indent);
    if (left || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += c;
    } else if ((style & kPercentForm) && c == ' ') {
      out += '+';
    } else {
      out += escapeOf(ruled("%HH"), b, true);
    }
  }
  return out;
}

// bytes with each byte c written as the escape of shape.
std::string escaping(std::string_view bytes, char c, std::string_view shape) {
  const std::string escape = escapeOf(shape, static_cast<unsigned char>(c));
  std::string out;
  for (const char b : bytes) {
    if (b == c) {
      out += escape;
    } else {
      out += b;
    }
  }
  return out;
}

std::string hexOf(std::string_view bytes, const char* digits, bool blanks) {
  std::string out;
  for (const char c : bytes) {
    if (blanks && !out.empty()) out += ' ';
    appendHex(out, static_cast<unsigned char>(c), 2, digits);
  }
  return out;
}

std::string base64With(std::string_view bytes, bool urlSafe, bool padded) {
  std::string out = base64Of(bytes);
  if (urlSafe) {
    std::replace(out.begin(), out.end(), '+', '-');
    std::replace(out.begin(), out.end(), '/', '_');
  }
  if (padded) out.append((4 - out.size() % 4) % 4, '=');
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


// Each form an echo writes a value in. The held ones come first, in the
// order their patterns are held; Python's code points in the other forms
// after them, as its patterns are each of theirs, and PyYAML's after those,
// whose code points below U+0100 the stream reads as Python's.
constexpr Form kForms[] = {
    {"as it stands", [](std::string_view v) { return std::string(v); }, Found::kHeld, nullptr, true},
    {"percent-encoded", [](std::string_view v) { return percentOf(v, kPercentEvery); }, Found::kHeld},
    // A form's encoding: a blank as "+"; written over lines, the line breaks
    // and the indentation after them stand, which the stream leaves out.
    {"form-encoded", [](std::string_view v) { return percentOf(v, kPercentForm); }, Found::kHeld},
    {"form-encoded over lines", [](std::string_view v) { return percentOf(v, kPercentForm | kPercentLines); },
     Found::kHeld},
    // Its own escapes of one kind left as they stand.
    {"its percent signs escaped", [](std::string_view v) { return escaping(v, '%', ruled("%HH")); }, Found::kHeld,
     nullptr, true},
    {"its backslashes escaped", [](std::string_view v) { return escaping(v, '\\', ruled("\\C")); }, Found::kHeld},
    {"JSON", [](std::string_view v) { return jsonOf(v, kJsonPlain); }, Found::kHeld},
    // Rust writes a NUL as "\\0", which the stream reads with the octal
    // digits after it as C does.
    {"Rust's {:?}", [](std::string_view v) { return bracedQuoteOf(v, kBracedUnprinted); }, Found::kHeld},
    // HTML's references leave the value's own references and doubled
    // quotes as they stand, and its other escapes to the stream.
    {"HTML's references", [](std::string_view v) { return htmlOf(v, false); }, Found::kHeld,
     [](std::string_view v) { return streamOf(v, kAllEscapes & ~(kReferences | kDoubledQuotes)); }, true},
    {"HTML's numeric references", [](std::string_view v) { return htmlOf(v, true); }, Found::kHeld, nullptr, true},
    // SQL's quoting of a JSON text, and of the value itself: the value's
    // own doubled quotes stand, its other escapes read.
    {"JSON, quotes doubled", [](std::string_view v) { return escaping(jsonOf(v, kJsonPlain), '\'', ruled("''")); },
     Found::kHeld},
    {"its quotes doubled", [](std::string_view v) { return escaping(v, '\'', ruled("''")); }, Found::kHeld, nullptr,
     true},
    // Python escapes the value's backslashes and its quotes one by one, so
    // its own escapes of those and its doubled quotes stand, while its
    // percent escapes and references read; it writes the code points below
    // U+0100 as \xNN, which the stream reads as bytes.
    {"Python's ascii()", pythonOf, Found::kHeld,
     [](std::string_view v) { return streamOf(latin1Of(v), kPercent | kReferences, true); }},
    // The same code points in each other form: where an escape of the text
    // takes in the value's first or last bytes, and the forms inside it.
    {"Python's ascii() beside the text's escapes", pythonOf, Found::kEachHeld, latin1Of},
    // Its repr() prints the characters outside ASCII that it can as they
    // stand and escapes the others below U+0100 as \xNN (a no-break space,
    // a soft hyphen, the next line), which the stream reads as bytes.
    {"Python's repr()", pythonReprOf, Found::kHeld,
     [](std::string_view v) { return streamOf(reprLatin1Of(v), kPercent | kReferences, true); }},
    {"Python's repr() beside the text's escapes", pythonReprOf, Found::kEachHeld, reprLatin1Of},
    // CSV doubles a field's double quotes, and leaves its other escapes as
    // they stand. A quote doubled in a run at the value's edge reads as the
    // value's quotes beside the text's: the row doubles those away from its
    // edges, and the value whose edge is a quote is found beside the text's
    // quotes however many stand there, none of them taken for the value's.
    {"CSV's doubled quotes", csvOf, Found::kHeld, nullptr, true},
    // PyYAML's default: the stream reads its \xXX of a code point as a byte
    // and its names as characters.
    {"YAML's double-quoted style in ASCII", [](std::string_view v) { return yamlAsciiOf(v); }, Found::kHeld, nullptr,
     false, true},
    {"JSON, slashes escaped", [](std::string_view v) { return jsonOf(v, kJsonSlash); }, Found::kReadBack},
    {"JSON in ASCII, slashes escaped",
     [](std::string_view v) { return jsonOf(v, kJsonAscii | kJsonSlash | kJsonUpper); }, Found::kReadBack},
    {"JSON, every character escaped", [](std::string_view v) { return jsonOf(v, kJsonEvery); }, Found::kReadBack},
    {"Go", [](std::string_view v) { return goOf(v, false); }, Found::kReadBack},
    {"Go in ASCII", [](std::string_view v) { return goOf(v, true); }, Found::kReadBack},
    {"C's octal", cOctalOf, Found::kReadBack},
    {"ES6's and Swift's \\u{…}", [](std::string_view v) { return bracedQuoteOf(v, kBracedOutsideAscii); },
     Found::kReadBack},
    {"Perl's \\x{…}", [](std::string_view v) { return bracedQuoteOf(v, kBracedPerl); }, Found::kReadBack},
    {"\\xNN for every byte", [](std::string_view v) { return everyByteOf(v, ruled("\\xHH")); }, Found::kReadBack},
    {"percent-encoded, every byte", [](std::string_view v) { return everyByteOf(v, ruled("%HH")); }, Found::kReadBack},
    // The stream reads the names back to what the row of HTML's references
    // holds: the value's own references stand, its other escapes read.
    {"HTML's named references", [](std::string_view v) { return htmlNamedOf(v); }, Found::kReadBack, nullptr, true},
    {"HTML's named references without their semicolons", [](std::string_view v) { return htmlNamedOf(v, true); },
     Found::kReadBack, nullptr, true},
    {"HTML's names in capitals without their semicolons", [](std::string_view v) { return htmlNamedOf(v, true, true); },
     Found::kReadBack, nullptr, true},
    {"HTML's numeric references without their semicolons", [](std::string_view v) { return htmlOf(v, true, true); },
     Found::kReadBack, nullptr, true},
    {"wrapped at its blanks", [](std::string_view v) { return wrappedAtBlanks(v, "\n  "); }, Found::kFolded, nullptr,
     true},
    {"JSON, wrapped at its blanks", [](std::string_view v) { return jsonOf(wrappedAtBlanks(v, "\n"), kJsonPlain); },
     Found::kFolded},
    {"YAML's double-quoted fold", yamlFoldedOf, Found::kFolded, nullptr, false, true},
    {"YAML's double-quoted fold after its blanks", yamlFoldedAfterBlanksOf, Found::kFolded, nullptr, false, true},
    // PyYAML's narrowest width.
    {"YAML's double-quoted style in ASCII, folded", [](std::string_view v) { return yamlAsciiOf(v, 5); }, Found::kFolded,
     nullptr, false, true},
    // The white space of a JSON text written otherwise: the loose reading
    // reads it (and, where the text is itself inside another, reads it
    // there: inside.h).
    {"JSON, tabs for its blanks", [](std::string_view v) { return jsonLevelsOf(v, "\t", 1, false); }, Found::kFolded},
    {"JSON, wrapped at every blank", [](std::string_view v) { return jsonLevelsOf(v, "\n  ", 1, false); },
     Found::kFolded},
    {"JSON in ASCII, no-break spaces for its blanks",
     [](std::string_view v) { return jsonLevelsOf(v, "\xc2\xa0", 1, true); }, Found::kFolded},
    // HTML shows a run of blanks as one, and a no-break space as a blank.
    {"its blanks doubled", [](std::string_view v) { return blanksAs(v, "  ", true); }, Found::kFolded, nullptr,
     true},
    {"HTML's &nbsp; for its blanks", [](std::string_view v) { return blanksAs(v, "&nbsp;", false); }, Found::kFolded,
     nullptr, true},
    {"base64", [](std::string_view v) { return base64With(v, false, true); }, Found::kDecoded},
    {"base64 without padding", [](std::string_view v) { return base64With(v, false, false); }, Found::kDecoded},
    {"URL-safe base64", [](std::string_view v) { return base64With(v, true, true); }, Found::kDecoded},
    {"URL-safe base64 without padding", [](std::string_view v) { return base64With(v, true, false); },
     Found::kDecoded},
    {"hex", [](std::string_view v) { return hexOf(v, kLowerDigits, false); }, Found::kDecoded},
    {"hex in capitals", [](std::string_view v) { return hexOf(v, kUpperDigits, false); }, Found::kDecoded},
    {"hex with blanks", [](std::string_view v) { return hexOf(v, kLowerDigits, true); }, Found::kDecoded},
    {"hex in capitals with blanks", [](std::string_view v) { return hexOf(v, kUpperDigits, true); },
     Found::kDecoded},
};

// Whether the row writes c as it stands, and the stream reads it so too.
// Every encoder writes a value character by character, some otherwise at
// its edges (CSV's quotes): a byte is known by its encoding between two
// letters.
bool keeps(const Form& form, unsigned char c) {
  if (c >= 0x80 || beginsEscape(c) || isLayout(c)) return false;
  const std::string byte = "a" + std::string(1, static_cast<char>(c)) + "a";
  return form.encode(byte) == byte && (form.held == nullptr || form.held(byte) == byte);
}

}  // namespace

ByteSet bytesOf(std::string_view value) {
  ByteSet bytes{};
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    bytes[b / 64] |= uint64_t{1} << (b % 64);
  }
  return bytes;
}

// Each row's bytes are worked out the first time a value holds them: a call
// holds a few values of a few bytes, and working out every byte of every row
// would cost more than the values' forms themselves.
bool keepsAll(size_t row, const ByteSet& bytes) {
  static std::mutex mutex;
  static std::array<ByteSet, std::size(kForms)> known{};
  static std::array<ByteSet, std::size(kForms)> kept{};
  const std::lock_guard lock(mutex);
  for (size_t word = 0; word < bytes.size(); ++word) {
    for (uint64_t left = bytes[word] & ~known[row][word]; left != 0; left &= left - 1) {
      const uint64_t bit = left & -left;
      if (keeps(kForms[row], static_cast<unsigned char>(word * 64 + std::countr_zero(left)))) kept[row][word] |= bit;
      known[row][word] |= bit;
    }
    if ((bytes[word] & ~kept[row][word]) != 0) return false;
  }
  return true;
}


std::span<const Form> Forms() { return kForms; }

std::string latin1Of(std::string_view text, size_t characters) {
  std::string latin;
  for (size_t i = 0; i < text.size() && characters > 0; --characters) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      latin += static_cast<char>(c);
      ++i;
    } else if ((c == 0xc2 || c == 0xc3) && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xc0) == 0x80) {
      latin += static_cast<char>((c & 0x03) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3f));
      i += 2;
    } else {
      return {};
    }
  }
  return latin;
}

std::string quotedPrintableOf(std::string_view bytes, bool qWord) {
  std::string written;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || c == '=' || (qWord && (c == '?' || c == '_'))) {
      written += '=';
      written += "0123456789ABCDEF"[b >> 4];
      written += "0123456789ABCDEF"[b & 15];
    } else {
      written += qWord && c == ' ' ? '_' : c;
    }
  }
  return written;
}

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

}  // namespace tarvix::secrets::internal
