// Integer texts as command-line flags take them, for every integer flag
// alike: an optional sign (signed kinds only), then decimal digits, or the
// prefix 0x, 0o or 0b, or a leading 0 for octal ("010" is 8). "_" may
// stand between two digits and between a prefix and a digit ("1_000",
// "0x_ff"). No blanks anywhere.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

namespace tarvix::text {

// Why a text is no integer of the asked kind; each caller words it.
enum class IntegerFault {
  kNone,    // parsed
  kSyntax,  // not an integer in the syntax above
  kRange,   // an integer, outside the kind's range
};

// The fault in the words integer flags report: "invalid syntax" or "value
// out of range" (empty for kNone).
std::string_view IntegerFaultText(IntegerFault fault);

// The text as an integer of bits bits (8 to 64); *out is written only on
// kNone.
IntegerFault ParseSignedInteger(std::string_view text, int bits, int64_t* out);
IntegerFault ParseUnsignedInteger(std::string_view text, int bits, uint64_t* out);

// Decimal digits alone, as a resolver reads a port and a person writes one:
// leading zeros are the same number ("08080" is 8080), no prefix, sign,
// "_" or blank. kRange above max, however many digits there are.
IntegerFault ParseDecimal(std::string_view text, uint64_t max, uint64_t* out);

// The same for an integer type, by its width and signedness.
template <class T>
IntegerFault ParseInteger(std::string_view text, T* out) {
  static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
  constexpr int bits = std::numeric_limits<T>::digits + (std::is_signed_v<T> ? 1 : 0);
  if constexpr (std::is_signed_v<T>) {
    int64_t v = 0;
    IntegerFault fault = ParseSignedInteger(text, bits, &v);
    if (fault == IntegerFault::kNone) *out = static_cast<T>(v);
    return fault;
  } else {
    uint64_t v = 0;
    IntegerFault fault = ParseUnsignedInteger(text, bits, &v);
    if (fault == IntegerFault::kNone) *out = static_cast<T>(v);
    return fault;
  }
}

}  // namespace tarvix::text
