/*
 * Writes text as quoted literals or with its control characters escaped. Input is consumed from
 * the front: bytes below 0x80 are handled directly, others go through DecodeRune, and both paths
 * share appendEscapedRune for characters and appendHexEscape for invalid bytes. The backquote and
 * single-quote forms build on Quote.
 */
#include "base/text/quote.h"

#include "base/text/unicode.h"
#include "base/text/utf8.h"

namespace tarvix::text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Writes digits hex digits, highest first, and drops higher bits: 0x85 with 4 digits uses shifts
// 12, 8, 4 and 0 and gives 0085.
void appendHexEscape(std::string& out, char prefix, char32_t v, int digits) {
  out.push_back('\\');
  out.push_back(prefix);
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHex[(v >> shift) & 0xF]);
}

void appendEscapedRune(std::string& out, char32_t r) {
  // Tested before IsPrint, because both characters are printable and would otherwise go out bare.
  if (r == '"' || r == '\\') {
    out.push_back('\\');
    out.push_back(static_cast<char>(r));
    return;
  }
  if (IsPrint(r)) {
    AppendRune(out, r);
    return;
  }
  switch (r) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
    default: break;
  }
  if (r < ' ' || r == 0x7F) {
    appendHexEscape(out, 'x', r, 2);
  } else if (r < 0x10000) {
    appendHexEscape(out, 'u', r, 4);
  } else {
    appendHexEscape(out, 'U', r, 8);
  }
}

}  // namespace

void AppendQuote(std::string& out, std::string_view s) {
  out.reserve(out.size() + s.size() + 2);
  out.push_back('"');
  while (!s.empty()) {
    // Plain printable ASCII, the common case, is appended a run at a time.
    size_t plain = 0;
    while (plain < s.size()) {
      const auto c = static_cast<unsigned char>(s[plain]);
      if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') break;
      ++plain;
    }
    if (plain > 0) {
      out.append(s.substr(0, plain));
      s.remove_prefix(plain);
      continue;
    }
    const auto b = static_cast<unsigned char>(s[0]);
    if (b < 0x80) {
      appendEscapedRune(out, b);
      s.remove_prefix(1);
      continue;
    }
    DecodedRune d = DecodeRune(s);
    // This byte is 0x80 or above, and valid UTF-8 needs at least two bytes for such a character,
    // so size 1 means invalid. An encoded U+FFFD has size 3 and is kept.
    if (d.size == 1) {  // invalid byte
      appendHexEscape(out, 'x', b, 2);
    } else {
      appendEscapedRune(out, d.rune);
    }
    s.remove_prefix(d.size);
  }
  out.push_back('"');
}

std::string Quote(std::string_view s) {
  std::string out;
  AppendQuote(out, s);
  return out;
}

// Stops at a whole character, never inside one: for the bytes C2 9B it returns the index of C2,
// since they decode to the C1 control U+009B.
size_t ControlFreePrefix(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if ((b < 0x20 && b != '\n' && b != '\t') || b == 0x7F) return i;
      ++i;
      continue;
    }
    DecodedRune d = DecodeRune(s.substr(i));
    if (d.size == 1 || (d.rune >= 0x80 && d.rune <= 0x9F)) return i;
    i += d.size;
  }
  return i;
}

void AppendEscapedControls(std::string& out, std::string_view s) {
  while (!s.empty()) {
    const size_t plain = ControlFreePrefix(s);
    out.append(s.substr(0, plain));
    s.remove_prefix(plain);
    // Past this point s starts with something ControlFreePrefix refused, so line feeds, tabs,
    // quotes and backslashes never reach the escaping below.
    if (s.empty()) return;
    const auto b = static_cast<unsigned char>(s[0]);
    if (b < 0x80) {
      appendEscapedRune(out, b);
      s.remove_prefix(1);
      continue;
    }
    DecodedRune d = DecodeRune(s);
    if (d.size == 1) {  // invalid byte
      appendHexEscape(out, 'x', b, 2);
    } else {
      appendEscapedRune(out, d.rune);
    }
    s.remove_prefix(d.size);
  }
}

std::string EscapeControls(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  AppendEscapedControls(out, s);
  return out;
}

bool CanBackquote(std::string_view s) {
  while (!s.empty()) {
    DecodedRune d = DecodeRune(s);
    s.remove_prefix(d.size);
    if (d.size > 1) {
      if (d.rune == 0xFEFF) return false;
      continue;
    }
    // Multi-byte characters have already continued above, so an encoded U+FFFD passes and only an
    // undecodable byte fails here.
    if (d.rune == kRuneError) return false;
    if ((d.rune < ' ' && d.rune != '\t') || d.rune == '`' || d.rune == 0x7F) return false;
  }
  return true;
}

std::string QuoteBackquote(std::string_view s) {
  if (!CanBackquote(s)) return Quote(s);
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('`');
  out.append(s);
  out.push_back('`');
  return out;
}

std::string QuoteRune(char32_t r) {
  if (!ValidRune(r)) r = 0xFFFD;
  // Both quote characters are handled before Quote, which would escape the double quote and leave
  // the single one bare.
  if (r == '\'') return "'\\''";
  if (r == '"') return "'\"'";
  std::string utf8;
  AppendRune(utf8, r);
  std::string q = Quote(utf8);
  // Swaps the double quotes that Quote put around the text for single ones.
  return "'" + q.substr(1, q.size() - 2) + "'";
}

}  // namespace tarvix::text
