/*
 * Converts durations between signed 64-bit nanoseconds and unit notation. Formatting fills a
 * buffer from its end towards its start, because digits come out lowest first; each helper takes
 * the write position and returns the new one. Parsing strips a sign, then reads pairs of number
 * and unit and adds them up. Both directions work on an unsigned magnitude, since that of the most
 * negative value, 2^63, does not fit a signed count.
 */
#include "base/text/duration.h"

#include <cstdint>

#include "base/text/time_quote.h"

namespace tarvix::text {
namespace {

// Writes v's prec lowest decimal digits as a fraction, without trailing
// zeros, before position w of buf; returns the new start and v without them.
size_t formatFraction(char* buf, size_t w, uint64_t& v, int prec) {
  // print turns on at the first nonzero digit from the right and stays on, so inner zeros survive:
  // 1001000 with prec 6 writes ".001" and leaves v at 1.
  bool print = false;
  for (int i = 0; i < prec; ++i) {
    const auto digit = static_cast<char>(v % 10);
    print = print || digit != 0;
    if (print) buf[--w] = static_cast<char>('0' + digit);
    v /= 10;
  }
  if (print) buf[--w] = '.';
  return w;
}

size_t formatInt(char* buf, size_t w, uint64_t v) {
  // The loop below writes nothing for zero, yet "1m0s" needs the digit.
  if (v == 0) {
    buf[--w] = '0';
    return w;
  }
  while (v > 0) {
    buf[--w] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return w;
}

constexpr uint64_t kMicrosecond = 1000;
constexpr uint64_t kMillisecond = 1000 * kMicrosecond;
constexpr uint64_t kSecond = 1000 * kMillisecond;
constexpr uint64_t kMinute = 60 * kSecond;
constexpr uint64_t kHour = 60 * kMinute;
// The magnitude of the smallest int64_t, one more than the largest: a total may reach it only
// under a minus sign.
constexpr uint64_t kLimit = uint64_t{1} << 63;

Error invalidDuration(std::string_view orig) {
  return errors::New("time: invalid duration " + internal::TimeQuote(orig));
}

// out is written only on success, so the result must be tested before out is used.
bool unitValue(std::string_view u, uint64_t& out) {
  if (u == "ns") out = 1;
  else if (u == "us" || u == "\xC2\xB5s" || u == "\xCE\xBCs") out = kMicrosecond;
  else if (u == "ms") out = kMillisecond;
  else if (u == "s") out = kSecond;
  else if (u == "m") out = kMinute;
  else if (u == "h") out = kHour;
  else return false;
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FormatDuration(std::chrono::nanoseconds d) {
  // The longest result, "-2562047h47m16.854775808s", takes 25 bytes.
  char buf[32];
  size_t w = sizeof(buf);
  const int64_t count = d.count();
  const bool neg = count < 0;
  uint64_t u = static_cast<uint64_t>(count);
  if (neg) u = ~u + 1;  // also right for the most negative value

  if (u < kSecond) {
    int prec;
    buf[--w] = 's';
    if (u == 0) {
      return "0s";
    } else if (u < kMicrosecond) {
      prec = 0;
      buf[--w] = 'n';
    } else if (u < kMillisecond) {
      prec = 3;
      // The last byte goes in first, as the buffer fills backwards.
      buf[--w] = '\xB5';  // U+00B5 micro sign, two bytes
      buf[--w] = '\xC2';
    } else {
      prec = 6;
      buf[--w] = 'm';
    }
    w = formatFraction(buf, w, u, prec);
    w = formatInt(buf, w, u);
  } else {
    buf[--w] = 's';
    // This takes the nine fraction digits off u, which then counts whole seconds. 3723000000001
    // leaves 3723: 3 seconds and 62 minutes, which become 2 minutes and 1 hour,
    // "1h2m3.000000001s".
    w = formatFraction(buf, w, u, 9);
    w = formatInt(buf, w, u % 60);
    u /= 60;
    if (u > 0) {
      buf[--w] = 'm';
      w = formatInt(buf, w, u % 60);
      u /= 60;
      if (u > 0) {
        buf[--w] = 'h';
        w = formatInt(buf, w, u);
      }
    }
  }
  if (neg) buf[--w] = '-';
  return std::string(buf + w, sizeof(buf) - w);
}

Result<std::chrono::nanoseconds> ParseDuration(std::string_view s) {
  const std::string_view orig = s;
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  // Tested after the sign is removed, so "-0" and "+0" pass too.
  if (s == "0") return std::chrono::nanoseconds(0);
  if (s.empty()) return invalidDuration(orig);

  uint64_t total = 0;
  while (!s.empty()) {
    if (!(s[0] == '.' || isDigit(s[0]))) return invalidDuration(orig);

    // Integer part.
    uint64_t v = 0;
    size_t i = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
      // Checked before multiplying: with v at most kLimit / 10, v * 10 + 9 still fits 64 bits, so
      // the check after it cannot be fooled by a wrap.
      if (v > kLimit / 10) return invalidDuration(orig);
      v = v * 10 + static_cast<uint64_t>(s[i] - '0');
      if (v > kLimit) return invalidDuration(orig);
    }
    const bool pre = i > 0;
    s.remove_prefix(i);

    // Fraction: digits beyond 63 bits of precision are consumed and ignored.
    uint64_t f = 0;
    double scale = 1;
    bool post = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      bool overflow = false;
      size_t j = 0;
      for (; j < s.size() && isDigit(s[j]); ++j) {
        if (overflow) continue;
        if (f > (kLimit - 1) / 10) {
          overflow = true;
          continue;
        }
        const uint64_t y = f * 10 + static_cast<uint64_t>(s[j] - '0');
        if (y > kLimit) {
          overflow = true;
          continue;
        }
        // f and scale grow together, so f / scale is the fraction read: ".425" gives 425 and 1000.
        f = y;
        scale *= 10;
      }
      post = j > 0;
      s.remove_prefix(j);
    }
    // "5.s" and ".5s" each have digits on one side of the point; ".s" has none.
    if (!pre && !post) return invalidDuration(orig);

    // Unit: everything up to the next number.
    size_t k = 0;
    while (k < s.size() && s[k] != '.' && !isDigit(s[k])) ++k;
    // A missing or unknown unit is an invalid duration like any other.
    if (k == 0) return invalidDuration(orig);
    const std::string_view unitText = s.substr(0, k);
    s.remove_prefix(k);
    uint64_t unit;
    if (!unitValue(unitText, unit)) return invalidDuration(orig);
    // Division finds the overflow without causing it: for hours the quotient is 2562047, so
    // "3000000h" fails here.
    if (v > kLimit / unit) return invalidDuration(orig);
    v *= unit;
    if (f > 0) {
      // A double keeps nanosecond accuracy for fractions of the largest unit.
      v += static_cast<uint64_t>(static_cast<double>(f) * (static_cast<double>(unit) / scale));
      if (v > kLimit) return invalidDuration(orig);
    }
    // Checked before adding: two terms of 2^63 would wrap around to zero.
    if (v > kLimit - total) return invalidDuration(orig);
    total += v;
  }
  // total may be 2^63 here; negating it while unsigned avoids signed overflow and gives the
  // smallest int64_t.
  if (neg) return std::chrono::nanoseconds(static_cast<int64_t>(~total + 1));
  if (total > kLimit - 1) return invalidDuration(orig);
  return std::chrono::nanoseconds(static_cast<int64_t>(total));
}

}  // namespace tarvix::text
