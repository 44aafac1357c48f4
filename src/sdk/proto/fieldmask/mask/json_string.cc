/*
 * Converts between raw key bytes and JSON string literals. Writing escapes quotes, backslashes,
 * control characters and a few characters that matter to HTML or scripts, and copies other bytes
 * as they are. Reading walks the literal once with a single index, undoes each escape, joins
 * surrogate pairs and reports failures with a byte offset into the literal.
 */
#include "sdk/proto/fieldmask/mask/json_string.h"

#include <fmt/format.h>

namespace tarvix::mask {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned code) {
  out += "\\u";
  out += kHex[(code >> 12) & 0xf];
  out += kHex[(code >> 8) & 0xf];
  out += kHex[(code >> 4) & 0xf];
  out += kHex[code & 0xf];
}

// The size of the code decides the number of bytes, and each byte after the first carries six
// bits. For example, 0x20ac takes the three-byte branch and gives e2 82 ac.
void appendUTF8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the four hex digits after "\u" at literal[i]; -1 when malformed.
long readHex4(std::string_view literal, size_t i) {
  // Checking the length first keeps the loop inside the literal, also when i is already at its
  // end.
  if (i + 4 > literal.size()) return -1;
  long v = 0;
  for (size_t j = i; j < i + 4; ++j) {
    int h = hexValue(literal[j]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

}  // namespace

void AppendJSONString(std::string& out, std::string_view s) {
  out += '"';
  for (size_t i = 0; i < s.size(); ++i) {
    // As a signed char, a byte from 0x80 up would be negative and pass the control character test
    // below.
    auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '<':
      case '>':
      case '&': appendUnicodeEscape(out, c); continue;
      default: break;
    }
    if (c < 0x20) {
      appendUnicodeEscape(out, c);
    } else if (c == 0xe2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(s[i + 2]) == 0xa8 || static_cast<unsigned char>(s[i + 2]) == 0xa9)) {
      // U+2028 and U+2029 end lines in some script parsers.
      appendUnicodeEscape(out, 0x2028 + (static_cast<unsigned char>(s[i + 2]) - 0xa8));
      // The loop's own increment steps over the first of the three bytes, so two more are skipped
      // here.
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

Result<std::string> DecodeJSONString(std::string_view literal) {
  if (literal.size() < 2 || literal.front() != '"') {
    return errors::New("invalid JSON string: missing opening quote");
  }
  std::string out;
  // No escape decodes to more bytes than it takes up, so the literal's size is enough: six
  // characters give at most three bytes, a pair of twelve gives four.
  out.reserve(literal.size());
  size_t i = 1;
  while (true) {
    if (i >= literal.size()) return errors::New("invalid JSON string: missing closing quote");
    char c = literal[i];
    if (c == '"') break;
    if (static_cast<unsigned char>(c) < 0x20) {
      return errors::New(fmt::format("invalid JSON string: control character 0x{:02x} at offset {}",
                                     static_cast<unsigned char>(c), i));
    }
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= literal.size()) return errors::New("invalid JSON string: missing closing quote");
    char e = literal[i + 1];
    // From here i is past the backslash and the letter, which is why the error offsets below
    // subtract 2.
    i += 2;
    switch (e) {
      case '"': out += '"'; continue;
      case '\\': out += '\\'; continue;
      case '/': out += '/'; continue;
      case 'b': out += '\b'; continue;
      case 'f': out += '\f'; continue;
      case 'n': out += '\n'; continue;
      case 'r': out += '\r'; continue;
      case 't': out += '\t'; continue;
      case 'u': break;
      default:
        return errors::New(fmt::format("invalid JSON string: invalid escape \\{} at offset {}", e, i - 2));
    }
    long code = readHex4(literal, i);
    if (code < 0) return errors::New(fmt::format("invalid JSON string: invalid \\u escape at offset {}", i - 2));
    i += 4;
    if (code >= 0xd800 && code < 0xdc00) {
      // A high surrogate counts only together with the low one after it.
      long low = -1;
      // The index moves past the second escape only if it completes the pair; otherwise that
      // escape is decoded on its own in the next round.
      if (i + 1 < literal.size() && literal[i] == '\\' && literal[i + 1] == 'u') low = readHex4(literal, i + 2);
      if (low >= 0xdc00 && low < 0xe000) {
        // Each half adds ten bits: d83d and de00 give 0x10000 + (0x3d << 10) + 0x200 = 0x1f600.
        code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
        i += 6;
      } else {
        code = 0xfffd;
      }
    } else if (code >= 0xdc00 && code < 0xe000) {
      // A low surrogate that gets here has no high one before it, since a valid pair is consumed
      // whole above.
      code = 0xfffd;
    }
    appendUTF8(out, static_cast<unsigned>(code));
  }
  // The loop stops at the first unescaped quote, which has to be the last byte of the literal.
  if (i + 1 != literal.size()) {
    return errors::New(fmt::format("invalid JSON string: unexpected data after the closing quote at offset {}", i + 1));
  }
  return out;
}

}  // namespace tarvix::mask
