#include "cli/custom/ai/quantity.h"

#include <fmt/format.h>

#include <limits>
#include <utility>

namespace tarvix::ai {
namespace {

using i128 = __int128;

constexpr int kMaxDigits = 30;  // keeps every product below within 128 bits

// The multiplier of a suffix as 2^binary * 10^decimal.
struct Multiplier {
  int binary = 0;
  int decimal = 0;
};

bool suffixMultiplier(std::string_view s, Multiplier& m) {
  static const std::pair<std::string_view, Multiplier> table[] = {
      {"", {0, 0}},    {"Ki", {10, 0}}, {"Mi", {20, 0}}, {"Gi", {30, 0}}, {"Ti", {40, 0}}, {"Pi", {50, 0}},
      {"Ei", {60, 0}}, {"n", {0, -9}},  {"u", {0, -6}},  {"m", {0, -3}},  {"k", {0, 3}},   {"M", {0, 6}},
      {"G", {0, 9}},   {"T", {0, 12}},  {"P", {0, 15}},  {"E", {0, 18}},
  };
  for (const auto& [name, value] : table) {
    if (s == name) {
      m = value;
      return true;
    }
  }
  // An exponent: e or E and a signed integer.
  if (s.size() < 2 || (s[0] != 'e' && s[0] != 'E')) return false;
  size_t i = 1;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  if (i == s.size() || s.size() - i > 3) return false;
  int e = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    e = e * 10 + (s[i] - '0');
  }
  m = {0, negative ? -e : e};
  return true;
}

i128 pow10(int n) {
  i128 v = 1;
  while (n-- > 0) v *= 10;
  return v;
}

Error malformed(std::string_view text) {
  return errors::New(fmt::format(
      "quantity {:?} must be a number with an optional suffix such as Ki, Mi, Gi, Ti, k, M, G, m or e3", text));
}

}  // namespace

Result<int64_t> ParseQuantity(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  i128 mantissa = 0;
  int digits = 0, scale = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.') {
      if (point) return malformed(text);
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    if (mantissa == 0 && c == '0') {
      if (point) ++scale;
      continue;  // leading zeros carry no digits
    }
    if (++digits > kMaxDigits) return errors::New(fmt::format("quantity {:?} is too large", text));
    mantissa = mantissa * 10 + (c - '0');
    if (point) ++scale;
  }
  bool sawDigit = false;
  for (size_t j = 0; j < i; ++j) sawDigit = sawDigit || (text[j] >= '0' && text[j] <= '9');
  Multiplier m;
  if (!sawDigit || !suffixMultiplier(text.substr(i), m)) return malformed(text);
  if (mantissa == 0) return int64_t{0};

  // value = mantissa * 2^binary * 10^decimal / 10^scale
  int exp10 = m.decimal - scale;
  if (exp10 + digits > 19 + 1) return errors::New(fmt::format("quantity {:?} is too large", text));
  if (mantissa >= (i128{1} << (126 - m.binary))) return errors::New(fmt::format("quantity {:?} is too large", text));
  i128 num = mantissa << m.binary;
  i128 den = 1;
  if (exp10 >= 0) {
    num *= pow10(exp10);
  } else {
    if (-exp10 > 36) return int64_t{negative ? 0 : 1};  // far below one unit
    den = pow10(-exp10);
  }
  if (num < 0 || num / den > std::numeric_limits<int64_t>::max()) {
    return errors::New(fmt::format("quantity {:?} is too large", text));
  }
  i128 whole = num / den;
  bool fraction = num % den != 0;
  if (negative) return static_cast<int64_t>(-whole);  // rounding up moves towards zero
  return static_cast<int64_t>(whole + (fraction ? 1 : 0));
}

std::string FormatBinaryQuantity(int64_t n) {
  static const char* const suffixes[] = {"Ei", "Pi", "Ti", "Gi", "Mi", "Ki"};
  if (n != 0) {
    for (int k = 0; k < 6; ++k) {
      const int shift = 60 - 10 * k;
      const int64_t unit = int64_t{1} << shift;
      if (n % unit == 0) return fmt::format("{}{}", n / unit, suffixes[k]);
    }
  }
  return std::to_string(n);
}

}  // namespace tarvix::ai
