#include "terraform/conversion/wellknown/duration/binary_float.h"

#include <gtest/gtest.h>

namespace tarvix::duration::internal {
namespace {

uint64_t truncOf(const Float& f) { return *f.Trunc().Uint64(); }

TEST(BinaryFloatTest, RoundsToNearestEven) {
  // 2^99 + 1 needs 100 bits: the odd last bit is a tie, which goes to the
  // even neighbour 2^99; 2^99 + 3 rounds up to 2^99 + 4.
  const Nat p99 = Nat(1).Shl(99);
  EXPECT_EQ(Cmp(Float::FromNat(p99 + Nat(1)).Trunc(), p99), 0);
  EXPECT_EQ(Cmp(Float::FromNat(p99 + Nat(3)).Trunc(), p99 + Nat(4)), 0);
  // Below 2^99 every integer is exact.
  EXPECT_EQ(Cmp(Float::FromNat(p99 - Nat(1)).Trunc(), p99 - Nat(1)), 0);
}

TEST(BinaryFloatTest, DecimalsAndArithmetic) {
  EXPECT_EQ(truncOf(Float::FromDecimal("12", "")), 12u);
  EXPECT_EQ(truncOf(Float::FromDecimal("", "5") * Float::FromNat(Nat(10))), 5u);
  EXPECT_EQ(truncOf(Float::FromDecimal("1", "5") + Float::FromDecimal("2", "5")), 4u);
  EXPECT_EQ(truncOf(Float::FromNat(Nat(10)) - Float::FromDecimal("0", "25")), 9u);
  EXPECT_EQ(truncOf(Float::Quo(Float::FromNat(Nat(7'000'000'001)), Nat(1'000'000'000))), 7u);
  EXPECT_TRUE(Float::FromDecimal("000", "000").IsZero());
  // A very small addend leaves a large value as it is.
  const Float big = Float::FromNat(Nat(1).Shl(200));
  EXPECT_EQ(Cmp(big + Float::FromDecimal("0", "001"), big), 0);
  EXPECT_EQ(Cmp(big - Float::FromDecimal("0", "001"), big), 0);
}

TEST(BinaryFloatTest, NatDecimalAndDivision) {
  const Nat n = Nat::FromDecimal("123456789012345678901234567890");
  Nat q, r;
  DivMod(n, Nat(1'000'000'000), q, r);
  EXPECT_EQ(Cmp(q, Nat::FromDecimal("123456789012345678901")), 0);
  EXPECT_EQ(*r.Uint64(), 234567890u);
  EXPECT_FALSE(n.Uint64().has_value());
}

}  // namespace
}  // namespace tarvix::duration::internal
