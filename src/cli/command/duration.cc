/*
 * Converts between text such as "1h30m" and a signed count of nanoseconds. ParseDuration adds up
 * number and unit pairs, and FormatDuration builds its text from the right, smallest part first.
 * Both work on an unsigned magnitude and treat the sign separately, which lets the most negative
 * value pass through without signed overflow.
 */
#include "cli/command/duration.h"

#include <cstdint>
#include <limits>

#include "cli/command/quote.h"

namespace tarvix::command {
namespace {

// One more than the largest positive count. Parsing admits it until the sign is applied, because
// it is valid only for a negative duration.
constexpr uint64_t kMaxMagnitude = uint64_t{1} << 63;  // |INT64_MIN|

struct Unit {
  std::string_view name;
  uint64_t ns;
};
// Names are compared byte by byte, so both UTF-8 spellings of the micro prefix need an entry.
constexpr Unit kUnits[] = {
    {"ns", 1},
    {"us", 1000},
    {"\xC2\xB5s", 1000},  // micro sign
    {"\xCE\xBCs", 1000},  // Greek small letter mu
    {"ms", 1000 * 1000},
    {"s", 1000ull * 1000 * 1000},
    {"m", 60ull * 1000 * 1000 * 1000},
    {"h", 3600ull * 1000 * 1000 * 1000},
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Writes v/10^prec's fraction (".123", trailing zeros dropped) in front of
// out and returns v/10^prec.
uint64_t prependFraction(std::string& out, uint64_t v, int prec) {
  std::string frac;
  bool print = false;
  for (int i = 0; i < prec; i++) {
    char digit = static_cast<char>('0' + v % 10);
    print = print || digit != '0';
    if (print) frac.insert(frac.begin(), digit);
    v /= 10;
  }
  if (print) out.insert(0, "." + frac);
  return v;
}

void prependInt(std::string& out, uint64_t v) { out.insert(0, std::to_string(v)); }

}  // namespace

Result<std::chrono::nanoseconds> ParseDuration(std::string_view text) {
  const std::string_view orig = text;
  auto invalid = [&] { return errors::New("invalid duration " + Quote(orig)); };
  std::string_view s = text;
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s == "0") return std::chrono::nanoseconds(0);
  if (s.empty()) return invalid();
  uint64_t total = 0;
  while (!s.empty()) {
    if (!(s[0] == '.' || isDigit(s[0]))) return invalid();
    // Integer part.
    uint64_t v = 0;
    size_t i = 0;
    for (; i < s.size() && isDigit(s[i]); i++) {
      // The first test keeps v * 10 + digit from wrapping, so that the second can compare it with
      // the limit.
      if (v > (std::numeric_limits<uint64_t>::max() - 9) / 10 || v * 10 + (s[i] - '0') > kMaxMagnitude) {
        return invalid();
      }
      v = v * 10 + (s[i] - '0');
    }
    bool pre = i > 0;
    s.remove_prefix(i);
    // Fraction: digits past what fits are dropped.
    uint64_t f = 0;
    double scale = 1;
    bool post = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      size_t j = 0;
      bool overflow = false;
      for (; j < s.size() && isDigit(s[j]); j++) {
        // Surplus digits are still consumed, or they would be left standing where the unit is
        // expected.
        if (overflow) continue;
        if (f > (std::numeric_limits<int64_t>::max() - 9) / 10) {
          overflow = true;
          continue;
        }
        f = f * 10 + (s[j] - '0');
        scale *= 10;
      }
      post = j > 0;
      s.remove_prefix(j);
    }
    // Digits on one side of the point are enough: ".5s" and "1.s" pass, ".s" does not.
    if (!pre && !post) return invalid();
    size_t u = 0;
    while (u < s.size() && s[u] != '.' && !isDigit(s[u])) u++;
    if (u == 0) return errors::New("missing unit in duration " + Quote(orig));
    std::string_view unitName = s.substr(0, u);
    s.remove_prefix(u);
    uint64_t unit = 0;
    for (const Unit& known : kUnits) {
      if (known.name == unitName) unit = known.ns;
    }
    if (unit == 0) return errors::New("unknown unit " + Quote(unitName) + " in duration " + Quote(orig));
    // Dividing the limit first shows whether the product fits before it is computed.
    if (v > kMaxMagnitude / unit) return invalid();
    v *= unit;
    // For "1.5h" f is 5 and scale is 10, which adds 5 * (3.6e12 / 10) = 1.8e12 ns, half an hour.
    if (f > 0) {
      // Double precision keeps fractions of an hour exact to the nanosecond.
      v += static_cast<uint64_t>(static_cast<double>(f) * (static_cast<double>(unit) / scale));
      if (v > kMaxMagnitude) return invalid();
    }
    total += v;
    if (total > kMaxMagnitude) return invalid();
  }
  // The unsigned subtraction also covers a magnitude of 2^63, which becomes the smallest int64_t.
  if (neg) return std::chrono::nanoseconds(static_cast<int64_t>(0 - total));
  if (total > kMaxMagnitude - 1) return invalid();
  return std::chrono::nanoseconds(static_cast<int64_t>(total));
}

std::string FormatDuration(std::chrono::nanoseconds d) {
  int64_t n = d.count();
  bool neg = n < 0;
  // Negating after the cast is defined for the smallest int64_t too, whose positive counterpart
  // does not fit the signed type.
  uint64_t u = neg ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  std::string out;
  if (u < 1000ull * 1000 * 1000) {
    if (u == 0) return "0s";
    int prec;
    if (u < 1000) {
      prec = 0;
      out = "ns";
    } else if (u < 1000 * 1000) {
      prec = 3;
      out = "\xC2\xB5s";
    } else {
      prec = 6;
      out = "ms";
    }
    // 1500000 ns lands in the "ms" branch with prec 6: the fraction gives ".5ms", then 1 goes in
    // front.
    u = prependFraction(out, u, prec);
    prependInt(out, u);
  } else {
    out = "s";
    u = prependFraction(out, u, 9);
    prependInt(out, u % 60);
    u /= 60;
    // Larger units appear once something is left for them, and smaller ones are then kept even at
    // zero: 5400 s gives "1h30m0s" and 3600 s gives "1h0m0s".
    if (u > 0) {
      out.insert(0, "m");
      prependInt(out, u % 60);
      u /= 60;
      if (u > 0) {
        out.insert(0, "h");
        prependInt(out, u);
      }
    }
  }
  if (neg) out.insert(0, "-");
  return out;
}

}  // namespace tarvix::command
