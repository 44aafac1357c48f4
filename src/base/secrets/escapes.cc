#include "base/secrets/escapes.h"

#include <cctype>

#include "base/html/references.h"

namespace tarvix::secrets::internal {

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

namespace {

// The length of escape at text[i], the line breaks (and the indentation
// after them) that an echo that wraps the text put inside it counted, or 0
// where it does not stand there.
size_t wrappedAt(std::string_view text, size_t i, std::string_view escape) {
  size_t at = i;
  for (size_t k = 0; k < escape.size(); ++k) {
    if (k > 0) at = pastBreaks(text, at);
    if (at >= text.size() || text[at] != escape[k]) return 0;
    ++at;
  }
  return at - i;
}

// The length of the first of escapes at text[i], or 0.
template <size_t N>
size_t firstAt(std::string_view text, size_t i, const std::string_view (&escapes)[N]) {
  if (text[i] != '\\') return 0;
  for (const std::string_view escape : escapes) {
    if (const size_t length = wrappedAt(text, i, escape)) return length;
  }
  return 0;
}

// The length of the backslash escape of a blank or a tab at text[i], or 0.
size_t escapedBlankAt(std::string_view text, size_t i) {
  static constexpr std::string_view kEscapes[] = {"\\t", "\\011", "\\x09", "\\u0009", "\\040", "\\x20", "\\u0020"};
  return firstAt(text, i, kEscapes);
}

}  // namespace

size_t escapedBreakAt(std::string_view text, size_t i) {
  static constexpr std::string_view kEscapes[] = {"\\n",     "\\r",     "\\012",   "\\015",   "\\x0a", "\\x0d",
                                                  "\\x0A",   "\\x0D",   "\\u000a", "\\u000d", "\\u000A", "\\u000D"};
  return firstAt(text, i, kEscapes);
}

size_t pastBreaks(std::string_view text, size_t i, bool escaped) {
  bool indent = false;
  // Whether an escaped line break came since the last byte read: then the
  // escaped blanks after it indent too, as where the stream reads a value
  // whose line breaks and indentation a JSON writer escaped.
  bool escapedIndent = false;
  while (i < text.size()) {
    const bool wasIndent = indent;
    if (leavesOut(byteAt(text, i), indent)) {
      escapedIndent = escapedIndent && wasIndent;
      ++i;
    } else if (const size_t length = escaped ? escapedBreakAt(text, i) : 0) {
      indent = escapedIndent = true;
      i += length;
    } else if (const size_t blank = escapedIndent ? escapedBlankAt(text, i) : 0) {
      indent = true;
      i += blank;
    } else {
      break;
    }
  }
  return i;
}

namespace {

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
// text[i] ("&quot;", "&ouml;", "&#39;", "&#x27;"), if one does: HTML's
// named references are html::NamedReferences(). Line breaks inside
// one count escaped too where the stream reads backslash escapes
// (escapedBreaks): a JSON writer quoting a value escapes those.
std::optional<Decoded> referenceAt(std::string_view text, size_t i, bool escapedBreaks) {
  Decoded d;
  size_t at = pastBreaks(text, i + 1, escapedBreaks);
  if (at >= text.size()) return std::nullopt;
  if (text[at] == '#') {
    at = pastBreaks(text, at + 1, escapedBreaks);
    uint32_t base = 10;
    if (at < text.size() && (text[at] == 'x' || text[at] == 'X')) {
      base = 16;
      at = pastBreaks(text, at + 1, escapedBreaks);
    }
    uint32_t cp = 0;
    size_t digits = 0;
    for (; at < text.size(); at = pastBreaks(text, at + 1, escapedBreaks), ++digits) {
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
  // A name: letters and digits up to its semicolon.
  char name[html::kLongestReferenceName];
  size_t length = 0;
  for (; at < text.size() && isAsciiAlnum(byteAt(text, at)); at = pastBreaks(text, at + 1, escapedBreaks)) {
    if (length == sizeof name) return std::nullopt;
    name[length++] = text[at];
  }
  if (length == 0 || at >= text.size() || text[at] != ';') return std::nullopt;
  const auto cp = html::ReferenceNamed(std::string_view(name, length));
  if (!cp) return std::nullopt;
  appendUtf8(d, *cp);
  d.end = at + 1;
  return d;
}

}  // namespace

std::optional<Decoded> escapeAt(std::string_view text, size_t i, bool escapedBreaks, bool references) {
  Decoded d;
  uint32_t value = 0;
  if (text[i] == '&') return referenceAt(text, i, escapedBreaks);
  if (text[i] == '\'') {
    // A quote doubled, as SQL and shell-like quoting write one inside a
    // quoted text. A line break between the two is escaped where a JSON
    // writer quoted a value that holds one there.
    const size_t at = pastBreaks(text, i + 1, escapedBreaks);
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
  // backslash after a backslash ("\&quot;") is its escape. Where the
  // references stand as they are (a value quoted by HTML keeps its own),
  // the backslash does too.
  if (c == '&') {
    if (!references) return std::nullopt;
    if (const auto reference = referenceAt(text, at, escapedBreaks); reference && reference->count == 1) {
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

Decoded decodeAt(std::string_view text, size_t i, unsigned escapes) {
  const unsigned char c = byteAt(text, i);
  if ((c == '%' && (escapes & kPercent)) || (c == '\\' && (escapes & kBackslash)) ||
      (c == '&' && (escapes & kReferences)) || (c == '\'' && (escapes & kDoubledQuotes))) {
    if (auto escape = escapeAt(text, i, (escapes & kBackslash) != 0, (escapes & kReferences) != 0)) return *escape;
  }
  Decoded d;
  d.bytes[d.count++] = c;
  d.escaped = false;
  d.end = i + 1;
  return d;
}

std::string streamOf(std::string_view text, unsigned escapes, bool breaksEscaped, bool afterBreak) {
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

std::string withoutLayout(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool indent = false;
  for (const char c : text) {
    if (!leavesOut(static_cast<unsigned char>(c), indent)) out += c;
  }
  return out;
}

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

}  // namespace tarvix::secrets::internal
