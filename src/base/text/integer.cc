#include "base/text/integer.h"

namespace tarvix::text {
namespace {

// The unsigned magnitude, base prefix and "_" included. Sets *overflow when
// the value does not fit in 64 bits; false for a syntax error.
bool parseMagnitude(std::string_view s, uint64_t* out, bool* overflow) {
  *overflow = false;
  if (s.empty()) return false;
  int base = 10;
  bool prefixed = false;
  if (s.size() >= 2 && s[0] == '0') {
    const char p = static_cast<char>(s[1] | 0x20);
    if (p == 'x') base = 16, prefixed = true;
    else if (p == 'o') base = 8, prefixed = true;
    else if (p == 'b') base = 2, prefixed = true;
    else base = 8;
    s.remove_prefix(prefixed ? 2 : 1);
    if (prefixed && s.empty()) return false;
  }
  enum { kStart, kPrefix, kDigit, kUnderscore } prev = kStart;
  if (prefixed) prev = kPrefix;
  else if (base == 8) prev = kDigit;  // the leading 0 is a digit
  uint64_t v = 0;
  for (char c : s) {
    if (c == '_') {
      // Only between digits, or between a base prefix and a digit.
      if (prev != kPrefix && prev != kDigit) return false;
      prev = kUnderscore;
      continue;
    }
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') d = (c | 0x20) - 'a' + 10;
    else return false;
    if (d >= base) return false;
    prev = kDigit;
    if (v > (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) {
      *overflow = true;
    } else {
      v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
  }
  if (prev != kDigit) return false;
  *out = v;
  return true;
}

uint64_t maxOf(int bits) { return bits >= 64 ? std::numeric_limits<uint64_t>::max() : (uint64_t{1} << bits) - 1; }

}  // namespace

std::string_view IntegerFaultText(IntegerFault fault) {
  switch (fault) {
    case IntegerFault::kSyntax: return "invalid syntax";
    case IntegerFault::kRange: return "value out of range";
    case IntegerFault::kNone: break;
  }
  return "";
}

IntegerFault ParseSignedInteger(std::string_view text, int bits, int64_t* out) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  uint64_t magnitude = 0;
  bool overflow = false;
  if (!parseMagnitude(text, &magnitude, &overflow)) return IntegerFault::kSyntax;
  // The largest magnitude is one more below zero than above it.
  const uint64_t limit = maxOf(bits - 1) + (negative ? 1 : 0);
  if (overflow || magnitude > limit) return IntegerFault::kRange;
  *out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return IntegerFault::kNone;
}

IntegerFault ParseUnsignedInteger(std::string_view text, int bits, uint64_t* out) {
  uint64_t magnitude = 0;
  bool overflow = false;
  if (!parseMagnitude(text, &magnitude, &overflow)) return IntegerFault::kSyntax;
  if (overflow || magnitude > maxOf(bits)) return IntegerFault::kRange;
  *out = magnitude;
  return IntegerFault::kNone;
}

IntegerFault ParseDecimal(std::string_view text, uint64_t max, uint64_t* out) {
  if (text.empty()) return IntegerFault::kSyntax;
  uint64_t v = 0;
  bool over = false;
  for (char c : text) {
    if (c < '0' || c > '9') return IntegerFault::kSyntax;
    const auto d = static_cast<uint64_t>(c - '0');
    // Once past max the value only grows: the rest is checked for digits.
    if (over || v > (max - d) / 10) {
      over = true;
      continue;
    }
    v = v * 10 + d;
  }
  if (over) return IntegerFault::kRange;
  *out = v;
  return IntegerFault::kNone;
}

}  // namespace tarvix::text
