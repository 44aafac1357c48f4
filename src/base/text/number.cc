/*
 * Prints a double by taking the shortest round-trip digits from std::to_chars and laying them out
 * again as plain or scientific text. NaN, infinities and zero return early, so the digit code sees
 * finite nonzero values.
 */
#include "base/text/number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace tarvix::text {

std::string FormatFloat(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  // -0.0 compares equal to 0, so the sign has to come from signbit.
  if (v == 0) return std::signbit(v) ? "-0" : "0";

  // Shortest round-trip digits, as "d.ddde±X".
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof(buf), std::fabs(v), std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  const size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  const int exp = std::atoi(std::string(sci.substr(e + 1)).c_str());
  const int nd = static_cast<int>(digits.size());

  std::string out;
  if (v < 0) out.push_back('-');
  if (exp < -4 || exp >= 6) {
    out.push_back(digits[0]);
    if (nd > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    out.push_back(exp < 0 ? '-' : '+');
    const int a = std::abs(exp);
    if (a < 10) out.push_back('0');
    out.append(std::to_string(a));
    return out;
  }
  const int dp = exp + 1;  // digits before the decimal point
  if (dp > 0) {
    // Zeros fill the places past the digits: 100000 has the one digit "1" and dp 6, so five
    // follow.
    for (int i = 0; i < dp; ++i) out.push_back(i < nd ? digits[i] : '0');
  } else {
    out.push_back('0');
  }
  if (nd > dp) {
    out.push_back('.');
    // A negative i stands for a zero after the point: 0.0001 has dp -3, giving three zeros before
    // the "1".
    for (int i = dp; i < nd; ++i) out.push_back(i < 0 ? '0' : digits[i]);
  }
  return out;
}

}  // namespace tarvix::text
