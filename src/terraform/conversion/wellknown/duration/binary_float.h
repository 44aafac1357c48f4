// Binary floating-point numbers of a fixed precision (99 bits), rounded to
// nearest with ties to even after every operation, computed exactly on
// arbitrary-size integers. The duration parser does its arithmetic in them so
// that a number, a unit and a running total of up to 2^63 seconds in
// nanoseconds round the same way on every machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvix::duration::internal {

// A non-negative integer of any size.
class Nat {
 public:
  Nat() = default;
  explicit Nat(uint64_t v);
  // The decimal digits (nothing but '0'..'9').
  static Nat FromDecimal(std::string_view digits);

  bool IsZero() const { return words_.empty(); }
  size_t BitLen() const;
  bool Bit(size_t i) const;
  // True when any bit below i is set.
  bool AnyBelow(size_t i) const;
  // The value when it fits in 64 bits.
  std::optional<uint64_t> Uint64() const;

  Nat Shl(size_t n) const;
  Nat Shr(size_t n) const;

  friend int Cmp(const Nat& a, const Nat& b);
  friend Nat operator+(const Nat& a, const Nat& b);
  // a - b for a >= b.
  friend Nat operator-(const Nat& a, const Nat& b);
  friend Nat operator*(const Nat& a, const Nat& b);
  // Quotient and remainder; b is not zero.
  friend void DivMod(const Nat& a, const Nat& b, Nat& quotient, Nat& remainder);

 private:
  void trim();
  std::vector<uint32_t> words_;  // least significant first, no leading zeros
};

// A non-negative number: zero, or mant × 2^exp with mant of exactly kPrec
// bits.
class Float {
 public:
  static constexpr size_t kPrec = 99;

  Float() = default;
  // The integer, rounded.
  static Float FromNat(const Nat& n);
  // The decimal number intDigits.fracDigits (either may be empty), rounded.
  static Float FromDecimal(std::string_view intDigits, std::string_view fracDigits);

  bool IsZero() const { return mant_.IsZero(); }

  friend Float operator+(const Float& a, const Float& b);
  // a - b for a >= b.
  friend Float operator-(const Float& a, const Float& b);
  friend Float operator*(const Float& a, const Float& b);
  // a / d for a divisor that is not zero.
  static Float Quo(const Float& a, const Nat& d);

  friend int Cmp(const Float& a, const Float& b);
  // The whole part (the fraction dropped).
  Nat Trunc() const;

 private:
  // The value (m + a little more when sticky) × 2^e, rounded.
  static Float round(Nat m, int64_t e, bool sticky);
  // The value (a / b) × 2^e, rounded.
  static Float ratio(const Nat& a, const Nat& b, int64_t e);

  Nat mant_;
  int64_t exp_ = 0;
};

}  // namespace tarvix::duration::internal
