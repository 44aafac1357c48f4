/*
 * Turns text into a protobuf Duration by adding up its parts in nanoseconds and splitting the
 * total into seconds and nanoseconds at the end. The sign is set aside first and applied last, so
 * all arithmetic runs on non-negative Float values and fractions are cut towards zero. The text
 * view shrinks as parts are read, while a copy of the whole input is kept for the error messages.
 */
#include "terraform/conversion/wellknown/duration/duration.h"

#include <cstdint>
#include <limits>
#include <string>

#include "base/text/quote.h"
#include "terraform/conversion/wellknown/duration/binary_float.h"

namespace tarvix::duration {
namespace {

using internal::Float;
using internal::Nat;

constexpr uint64_t kNanosPerSecond = 1'000'000'000;

struct Unit {
  std::string_view name;
  uint64_t nanos;
};

// Built into the program; only read.
constexpr Unit kUnits[] = {
    {"ns", 1},
    {"us", 1'000},
    {"\u00b5s", 1'000},  // MICRO SIGN
    {"\u03bcs", 1'000},  // GREEK SMALL LETTER MU
    {"ms", 1'000'000},
    {"s", 1'000'000'000},
    {"m", 60'000'000'000},
    {"h", 3'600'000'000'000},
    {"d", 86'400'000'000'000},
};

// Compares bytes exactly, so the two micro spellings need an entry each. The pointer leads into
// the static table and is null for an unknown name.
const Unit* findUnit(std::string_view name) {
  for (const Unit& u : kUnits) {
    if (u.name == name) return &u;
  }
  return nullptr;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Moves s past the digits it returns; the result is empty when s starts with something else.
std::string_view takeDigits(std::string_view& s) {
  size_t n = 0;
  while (n < s.size() && isDigit(s[n])) ++n;
  std::string_view digits = s.substr(0, n);
  s.remove_prefix(n);
  return digits;
}

}  // namespace

Result<google::protobuf::Duration> ParseDuration(std::string_view text) {
  const std::string input(text);
  google::protobuf::Duration out;
  if (text.empty()) return out;

  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Only a single zero may go without a unit, with or without a sign; "00" goes on to the loop and
  // fails there.
  if (text == "0") return out;
  if (text.empty()) return errors::New("empty duration with sign");

  Float total;
  while (!text.empty()) {
    if (!isDigit(text.front()) && text.front() != '.') {
      // The parameter text does not hide the namespace of that name, because lookup before "::"
      // passes over variables.
      return errors::New("duration part should start with digit or point " + text::Quote(input));
    }
    std::string_view intDigits = takeDigits(text);
    std::string_view fracDigits;
    if (!text.empty() && text.front() == '.') {
      text.remove_prefix(1);
      fracDigits = takeDigits(text);
    }
    if (intDigits.empty() && fracDigits.empty()) {
      return errors::New("duration part should have at least one digit " + text::Quote(input));
    }
    const Float number = Float::FromDecimal(intDigits, fracDigits);

    // The unit runs to the next digit or point, so in "1h-2m" it is "h-" and a sign inside the
    // text is an unknown unit.
    size_t n = 0;
    while (n < text.size() && !isDigit(text[n]) && text[n] != '.') ++n;
    const std::string_view unitName = text.substr(0, n);
    text.remove_prefix(n);
    if (unitName.empty()) return errors::New("missing unit in duration " + text::Quote(input));
    const Unit* unit = findUnit(unitName);
    if (unit == nullptr) {
      return errors::New("unknown unit " + text::Quote(unitName) + " in duration " + text::Quote(input));
    }
    // Parts may come in any order and repeat; they are simply added.
    total = total + number * Float::FromNat(Nat(unit->nanos));
  }

  const Nat billion(kNanosPerSecond);
  const Float limit = Float::FromNat(Nat(uint64_t{1} << 63));
  const Float seconds = Float::Quo(total, billion);
  // This must come before the conversion below: under 2^63 the whole part fits in 64 bits and
  // Uint64 has a value.
  if (Cmp(seconds, limit) >= 0) return errors::New("overflow in duration " + text::Quote(input));
  uint64_t secs = *seconds.Trunc().Uint64();

  // The quotient is rounded too, so the remainder may fall just outside one
  // second; only a whole nanosecond moves the seconds.
  const Float whole = Float::FromNat(Nat(secs)) * Float::FromNat(billion);
  uint64_t nanos = 0;
  // The quotient can round up to a full second that total does not reach, and the subtraction
  // needs total >= whole. The product itself is exact, being below 2^93.
  if (Cmp(total, whole) >= 0) nanos = *(total - whole).Trunc().Uint64();
  if (nanos >= kNanosPerSecond) {
    secs += nanos / kNanosPerSecond;
    nanos %= kNanosPerSecond;
    if (secs > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return errors::New("overflow in duration " + text::Quote(input));
    }
  }

  // secs is at most 2^63 - 1 here, so the cast and the negation stay in range.
  out.set_seconds(negative ? -static_cast<int64_t>(secs) : static_cast<int64_t>(secs));
  out.set_nanos(negative ? -static_cast<int32_t>(nanos) : static_cast<int32_t>(nanos));
  return out;
}

}  // namespace tarvix::duration
