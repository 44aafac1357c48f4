/*
 * Turns floating-point values into their shortest round-trip text. ShortestDigits splits the value
 * into sign, digits and decimal point position, and Positional or Exponential puts them back
 * together. The JSON and general variants differ in where they switch notation and in how many
 * exponent digits they require.
 */
#include "cli/output/marshal/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace tarvix::marshal {
namespace {

// The shortest decimal digits that read back as the value, and the exponent
// of the first digit: value = 0.d1d2...dn * 10^point.
struct Digits {
  bool negative = false;
  std::string digits;
  int point = 0;
};

// The value must be finite, because the parsing relies on an exponent being present. 1.5 is
// printed as 1.5e+00 and becomes digits "15" with point 1.
template <class F>
Digits ShortestDigits(F value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::scientific);
  std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
  Digits d;
  size_t i = 0;
  if (text[i] == '-') {
    d.negative = true;
    ++i;
  }
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] != '.') d.digits += text[i];
  }
  int exponent = 0;
  // from_chars accepts a minus sign but no plus, so a plus is stepped over.
  std::from_chars(text.data() + i + 1 + (text[i + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  exponent);
  d.point = exponent + 1;
  return d;
}

// Digits "1" with point -5 give 0.000001, "15" with point 1 give 1.5, and "1" with point 3 give
// 100.
std::string Positional(const Digits& d) {
  std::string out;
  if (d.negative) out += '-';
  const int n = static_cast<int>(d.digits.size());
  if (d.point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-d.point), '0');
    out += d.digits;
  } else if (d.point >= n) {
    out += d.digits;
    out.append(static_cast<size_t>(d.point - n), '0');
  } else {
    out.append(d.digits, 0, static_cast<size_t>(d.point));
    out += '.';
    out.append(d.digits, static_cast<size_t>(d.point));
  }
  return out;
}

// minExponentDigits: 2 gives "1e+06" and "1e-07"; 1 gives "1e+21" and "1e-7".
std::string Exponential(const Digits& d, int minExponentDigits) {
  std::string out;
  if (d.negative) out += '-';
  out += d.digits[0];
  if (d.digits.size() > 1) {
    out += '.';
    out.append(d.digits, 1);
  }
  int exponent = d.point - 1;
  out += 'e';
  out += exponent < 0 ? '-' : '+';
  std::string digits = std::to_string(std::abs(exponent));
  if (static_cast<int>(digits.size()) < minExponentDigits) out += '0';
  out += digits;
  return out;
}

template <class F>
std::string JSONFloatOf(F value, F low, F high) {
  Digits d = ShortestDigits(value);
  F magnitude = std::fabs(value);
  // Zero lies below low but must print as 0, so it is excluded first.
  if (magnitude != 0 && (magnitude < low || magnitude >= high)) return Exponential(d, 1);
  return Positional(d);
}

template <class F>
std::string GeneralFloatOf(F value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  Digits d = ShortestDigits(value);
  int exponent = d.point - 1;
  if (d.digits != "0" && (exponent < -4 || exponent >= 6)) return Exponential(d, 2);
  return Positional(d);
}

}  // namespace

std::string JSONFloat(double value) { return JSONFloatOf<double>(value, 1e-6, 1e21); }
// The bounds are floats too: 1e-6f is slightly less than the double 1e-6, so a double bound would
// push it into exponent notation.
std::string JSONFloat(float value) { return JSONFloatOf<float>(value, 1e-6f, 1e21f); }
std::string GeneralFloat(double value) { return GeneralFloatOf(value); }
std::string GeneralFloat(float value) { return GeneralFloatOf(value); }

}  // namespace tarvix::marshal
