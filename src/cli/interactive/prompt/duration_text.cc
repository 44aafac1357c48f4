/*
 * Writes a duration by its size: below one second as a single ns, µs or ms number, from there on
 * as hours, minutes and seconds. The sign is set aside first and put back at the end, so the
 * divisions run on an unsigned magnitude.
 */
#include "cli/interactive/prompt/duration_text.h"

#include <cstdint>

namespace tarvix::interactive {

namespace {

// v / 10^prec with the fraction's trailing zeros (and a bare point) dropped.
std::string withFraction(uint64_t v, int prec) {
  uint64_t scale = 1;
  for (int i = 0; i < prec; ++i) scale *= 10;
  std::string out = std::to_string(v / scale);
  std::string frac = std::to_string(v % scale);
  // Restores the leading zeros that to_string drops: 1050 with prec 3 leaves "50", padded to
  // "050", which gives "1.05".
  frac.insert(0, static_cast<size_t>(prec) - frac.size(), '0');
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) out += "." + frac;
  return out;
}

}  // namespace

std::string DurationText(std::chrono::nanoseconds d) {
  int64_t n = d.count();
  if (n == 0) return "0s";
  bool neg = n < 0;
  // Magnitude as unsigned, so the most negative value has one too.
  uint64_t u = neg ? ~static_cast<uint64_t>(n) + 1 : static_cast<uint64_t>(n);
  std::string out;
  constexpr uint64_t kSecond = 1000000000;
  if (u < kSecond) {
    if (u < 1000) {
      out = std::to_string(u) + "ns";
    } else if (u < 1000000) {
      out = withFraction(u, 3) + "\u00b5s";
    } else {
      out = withFraction(u, 6) + "ms";
    }
  } else {
    // Built from right to left, so zero fields below a larger one still appear: 3600 s gives "0s",
    // then "0m0s", then "1h0m0s".
    out = withFraction(u % (60 * kSecond), 9) + "s";
    uint64_t minutes = u / (60 * kSecond);
    if (minutes > 0) {
      out = std::to_string(minutes % 60) + "m" + out;
      if (minutes >= 60) out = std::to_string(minutes / 60) + "h" + out;
    }
  }
  return neg ? "-" + out : out;
}

}  // namespace tarvix::interactive
