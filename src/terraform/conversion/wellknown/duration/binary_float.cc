/*
 * Does exact arithmetic on integers held as 32-bit words, and builds floating-point numbers on top
 * that are cut back to kPrec bits. The Float operations first form an exact integer result, or a
 * quotient with a flag for its remainder, and then pass it to round, which alone decides the last
 * bit. Two invariants carry the code: a Nat has no zero word at its top, and a Float that is not
 * zero has a mantissa of exactly kPrec bits. The comparisons and bit lengths rely on them, so code
 * that writes words_ directly has to trim afterwards.
 */
#include "terraform/conversion/wellknown/duration/binary_float.h"

#include <algorithm>
#include <string>

namespace tarvix::duration::internal {

// --- Nat ---

Nat::Nat(uint64_t v) {
  // Zero ends up with no words at all, which is the form IsZero tests for.
  words_ = {static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)};
  trim();
}

void Nat::trim() {
  while (!words_.empty() && words_.back() == 0) words_.pop_back();
}

Nat Nat::FromDecimal(std::string_view digits) {
  Nat out;
  // Nine digits at a time: multiply by 10^n and add the chunk.
  while (!digits.empty()) {
    size_t n = std::min<size_t>(9, digits.size());
    // Nine digits are the most for which chunk and scale both fit in 32 bits. For "1234567890123"
    // the first chunk is 123456789, the second is 123 with scale 10000, and 123456789 * 10000 +
    // 123 gives the number.
    uint32_t chunk = 0, scale = 1;
    for (size_t i = 0; i < n; ++i) {
      chunk = chunk * 10 + static_cast<uint32_t>(digits[i] - '0');
      scale *= 10;
    }
    digits.remove_prefix(n);
    uint64_t carry = chunk;
    for (uint32_t& w : out.words_) {
      uint64_t v = static_cast<uint64_t>(w) * scale + carry;
      w = static_cast<uint32_t>(v);
      carry = v >> 32;
    }
    if (carry != 0) out.words_.push_back(static_cast<uint32_t>(carry));
  }
  out.trim();
  return out;
}

size_t Nat::BitLen() const {
  if (words_.empty()) return 0;
  // __builtin_clz is undefined for zero, so this needs the top word to be non-zero. For 5 it is 32
  // - 29 = 3 bits.
  return (words_.size() - 1) * 32 + (32 - static_cast<size_t>(__builtin_clz(words_.back())));
}

bool Nat::Bit(size_t i) const {
  size_t w = i / 32;
  return w < words_.size() && ((words_[w] >> (i % 32)) & 1u) != 0;
}

bool Nat::AnyBelow(size_t i) const {
  size_t full = std::min(i / 32, words_.size());
  for (size_t w = 0; w < full; ++w) {
    if (words_[w] != 0) return true;
  }
  // For i = 35 word 0 is checked whole above, and the mask 7 takes the low three bits of word 1.
  if (full < words_.size() && i % 32 != 0) {
    return (words_[full] & ((1u << (i % 32)) - 1)) != 0;
  }
  return false;
}

std::optional<uint64_t> Nat::Uint64() const {
  if (words_.size() > 2) return std::nullopt;
  uint64_t v = 0;
  for (size_t i = words_.size(); i-- > 0;) v = (v << 32) | words_[i];
  return v;
}

Nat Nat::Shl(size_t n) const {
  if (words_.empty()) return Nat();
  Nat out;
  size_t whole = n / 32, bits = n % 32;
  out.words_.assign(whole, 0);
  uint32_t carry = 0;
  for (uint32_t w : words_) {
    // Shifting a 32-bit word by 32 is undefined, hence the separate case for whole words.
    // 0x80000001 shifted by 33 gives the words 0, 2 and 1, lowest first.
    out.words_.push_back(bits == 0 ? w : (w << bits) | carry);
    carry = bits == 0 ? 0 : w >> (32 - bits);
  }
  if (carry != 0) out.words_.push_back(carry);
  out.trim();
  return out;
}

Nat Nat::Shr(size_t n) const {
  size_t whole = n / 32, bits = n % 32;
  if (whole >= words_.size()) return Nat();
  Nat out;
  out.words_.assign(words_.begin() + static_cast<long>(whole), words_.end());
  if (bits != 0) {
    for (size_t i = 0; i < out.words_.size(); ++i) {
      // Going upwards matters: the next word must still be unshifted when its low bits are taken.
      uint32_t high = i + 1 < out.words_.size() ? out.words_[i + 1] << (32 - bits) : 0;
      out.words_[i] = (out.words_[i] >> bits) | high;
    }
  }
  out.trim();
  return out;
}

int Cmp(const Nat& a, const Nat& b) {
  // More words means a larger number only because neither side has zero words at the top.
  if (a.words_.size() != b.words_.size()) return a.words_.size() < b.words_.size() ? -1 : 1;
  for (size_t i = a.words_.size(); i-- > 0;) {
    if (a.words_[i] != b.words_[i]) return a.words_[i] < b.words_[i] ? -1 : 1;
  }
  return 0;
}

Nat operator+(const Nat& a, const Nat& b) {
  Nat out;
  size_t n = std::max(a.words_.size(), b.words_.size());
  out.words_.resize(n + 1);
  uint64_t carry = 0;
  for (size_t i = 0; i < n; ++i) {
    uint64_t v = carry;
    if (i < a.words_.size()) v += a.words_[i];
    if (i < b.words_.size()) v += b.words_[i];
    out.words_[i] = static_cast<uint32_t>(v);
    carry = v >> 32;
  }
  out.words_[n] = static_cast<uint32_t>(carry);
  out.trim();
  return out;
}

Nat operator-(const Nat& a, const Nat& b) {
  Nat out = a;
  int64_t borrow = 0;
  for (size_t i = 0; i < out.words_.size(); ++i) {
    // The loop runs over all words of a, so a borrow travels past the end of b. For 2^32 - 1 the
    // low word is 0 - 1 = -1, stored as 0xFFFFFFFF, and the borrow clears the upper word. With a
    // >= b no borrow is left at the end.
    int64_t v = static_cast<int64_t>(out.words_[i]) - borrow - (i < b.words_.size() ? b.words_[i] : 0);
    borrow = v < 0 ? 1 : 0;
    out.words_[i] = static_cast<uint32_t>(v + (borrow << 32));
  }
  out.trim();
  return out;
}

Nat operator*(const Nat& a, const Nat& b) {
  if (a.IsZero() || b.IsZero()) return Nat();
  Nat out;
  out.words_.assign(a.words_.size() + b.words_.size(), 0);
  for (size_t i = 0; i < a.words_.size(); ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < b.words_.size(); ++j) {
      // This cannot overflow: (2^32 - 1)^2 plus twice (2^32 - 1) is exactly 2^64 - 1.
      uint64_t v = static_cast<uint64_t>(a.words_[i]) * b.words_[j] + out.words_[i + j] + carry;
      out.words_[i + j] = static_cast<uint32_t>(v);
      carry = v >> 32;
    }
    size_t k = i + b.words_.size();
    while (carry != 0) {
      uint64_t v = static_cast<uint64_t>(out.words_[k]) + carry;
      out.words_[k++] = static_cast<uint32_t>(v);
      carry = v >> 32;
    }
  }
  out.trim();
  return out;
}

void DivMod(const Nat& a, const Nat& b, Nat& quotient, Nat& remainder) {
  // Bit by bit: the operands are a few hundred bits, made from what a person
  // types.
  quotient = Nat();
  // Both results are cleared before a and b are read, so they must be objects other than the
  // operands.
  remainder = Nat();
  size_t n = a.BitLen();
  quotient.words_.assign((n + 31) / 32, 0);
  for (size_t i = n; i-- > 0;) {
    remainder = remainder.Shl(1);
    if (a.Bit(i)) {
      // A zero remainder has no word to set the bit in.
      if (remainder.words_.empty()) remainder.words_.push_back(0);
      remainder.words_[0] |= 1u;
    }
    // The remainder was below b before the shift, so it is now below 2b and one subtraction is
    // enough. For 7 / 2 the remainder runs 1, 3 to 1, 3 to 1, which sets quotient bits 1 and 0 and
    // gives 3 with remainder 1.
    if (Cmp(remainder, b) >= 0) {
      remainder = remainder - b;
      quotient.words_[i / 32] |= 1u << (i % 32);
    }
  }
  quotient.trim();
}

// --- Float ---

Float Float::round(Nat m, int64_t e, bool sticky) {
  Float out;
  const size_t n = m.BitLen();
  if (n == 0) return out;
  // Short values are exact and only padded with zeros. sticky is not looked at here, so a caller
  // that sets it must bring more than kPrec bits, as ratio does.
  if (n <= kPrec) {
    out.mant_ = m.Shl(kPrec - n);
    out.exp_ = e - static_cast<int64_t>(kPrec - n);
    return out;
  }
  size_t k = n - kPrec;
  Nat q = m.Shr(k);
  const bool half = m.Bit(k - 1);
  const bool rest = sticky || m.AnyBelow(k - 1);
  // Above half rounds up, and an exact half only when q is odd. For 2^100 + 3, k is 2, half and
  // rest are both set, and the result is 2^100 + 4.
  if (half && (rest || q.Bit(0))) {
    q = q + Nat(1);
    // A mantissa of all ones becomes 2^99, one bit too long; the bit shifted out is zero, so
    // nothing is lost.
    if (q.BitLen() > kPrec) {
      q = q.Shr(1);
      ++k;
    }
  }
  out.mant_ = std::move(q);
  out.exp_ = e + static_cast<int64_t>(k);
  return out;
}

Float Float::ratio(const Nat& a, const Nat& b, int64_t e) {
  // Enough quotient bits for the rounding bit and one more; the remainder
  // stands for everything below.
  const int64_t wanted =
      static_cast<int64_t>(kPrec) + 2 + static_cast<int64_t>(b.BitLen()) - static_cast<int64_t>(a.BitLen());
  // The quotient gets at least 101 bits. For 1 / 3 s is 99 + 2 + 2 - 1 = 102, and 2^102 / 3 has
  // 101 bits.
  const size_t s = static_cast<size_t>(std::max<int64_t>(0, wanted));
  Nat q, r;
  DivMod(a.Shl(s), b, q, r);
  return round(std::move(q), e - static_cast<int64_t>(s), !r.IsZero());
}

Float Float::FromNat(const Nat& n) { return round(n, 0, false); }

Float Float::FromDecimal(std::string_view intDigits, std::string_view fracDigits) {
  std::string all(intDigits);
  all.append(fracDigits);
  Nat digits = Nat::FromDecimal(all);
  if (digits.IsZero()) return Float();
  if (fracDigits.empty()) return FromNat(digits);
  // "1" and "5" become 15 / 10. Both integers are exact, so the decimal is rounded just once.
  std::string scale(fracDigits.size() + 1, '0');
  scale[0] = '1';
  return ratio(digits, Nat::FromDecimal(scale), 0);
}

Float operator+(const Float& a, const Float& b) {
  if (a.IsZero()) return b;
  if (b.IsZero()) return a;
  // An addend below half a unit in the last place of the other cannot
  // change it.
  if (a.exp_ - b.exp_ >= static_cast<int64_t>(Float::kPrec) + 1) return a;
  if (b.exp_ - a.exp_ >= static_cast<int64_t>(Float::kPrec) + 1) return b;
  // The exponents are now at most 99 apart, which keeps the shifted mantissa within 198 bits.
  const int64_t e = std::min(a.exp_, b.exp_);
  Nat sum = a.mant_.Shl(static_cast<size_t>(a.exp_ - e)) + b.mant_.Shl(static_cast<size_t>(b.exp_ - e));
  return Float::round(std::move(sum), e, false);
}

Float operator-(const Float& a, const Float& b) {
  if (b.IsZero()) return a;
  // Below a power of two the unit in the last place halves, hence one more.
  if (a.exp_ - b.exp_ >= static_cast<int64_t>(Float::kPrec) + 2) return a;
  const int64_t e = std::min(a.exp_, b.exp_);
  Nat diff = a.mant_.Shl(static_cast<size_t>(a.exp_ - e)) - b.mant_.Shl(static_cast<size_t>(b.exp_ - e));
  return Float::round(std::move(diff), e, false);
}

Float operator*(const Float& a, const Float& b) {
  if (a.IsZero() || b.IsZero()) return Float();
  return Float::round(a.mant_ * b.mant_, a.exp_ + b.exp_, false);
}

Float Float::Quo(const Float& a, const Nat& d) {
  if (a.IsZero()) return Float();
  return ratio(a.mant_, d, a.exp_);
}

int Cmp(const Float& a, const Float& b) {
  if (a.IsZero() || b.IsZero()) return a.IsZero() == b.IsZero() ? 0 : (a.IsZero() ? -1 : 1);
  // Equal mantissa lengths let the exponent decide alone; zero has no such mantissa and is handled
  // first.
  if (a.exp_ != b.exp_) return a.exp_ < b.exp_ ? -1 : 1;
  return Cmp(a.mant_, b.mant_);
}

Nat Float::Trunc() const {
  if (IsZero()) return Nat();
  if (exp_ >= 0) return mant_.Shl(static_cast<size_t>(exp_));
  // The integer 12 is held as 12 * 2^95 with exponent -95, and the shift brings back 12.
  return mant_.Shr(static_cast<size_t>(-exp_));
}

}  // namespace tarvix::duration::internal
