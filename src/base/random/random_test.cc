/*
 * Checks the lengths, variation and text form of the random values. The draws are real, so the
 * assertions rest on collisions being vastly unlikely rather than on fixed output. No test depends
 * on another.
 */
#include "base/random/random.h"

#include <gtest/gtest.h>

#include <set>

namespace tarvix::random {
namespace {

TEST(RandomTest, SecureBytes) {
  for (size_t n : {size_t{0}, size_t{1}, size_t{32}, size_t{1000}}) {
    Result<std::string> b = SecureRandomBytes(n);
    ASSERT_TRUE(b.ok()) << b.error().Message();
    EXPECT_EQ(b->size(), n);
  }
  // Two 32-byte draws colliding would mean the generator is broken.
  EXPECT_NE(*SecureRandomBytes(32), *SecureRandomBytes(32));
  // A large draw is not all zeros (getrandom can return short reads).
  const std::string big = *SecureRandomBytes(4096);
  // The string starts as zeros, so a fill that stopped early would leave its tail zero; searching
  // from 4000 looks at just the last 96 bytes.
  EXPECT_NE(big.find_first_not_of('\0', 4000), std::string::npos);
}

TEST(RandomTest, Uint32Varies) {
  std::set<uint32_t> seen;
  for (int i = 0; i < 16; ++i) seen.insert(RandomUint32());
  EXPECT_GT(seen.size(), 8u);
}

TEST(RandomTest, UUIDv4Form) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    Result<std::string> u = NewUUIDv4();
    ASSERT_TRUE(u.ok());
    const std::string& s = *u;
    ASSERT_EQ(s.size(), 36u) << s;
    for (size_t k = 0; k < s.size(); ++k) {
      if (k == 8 || k == 13 || k == 18 || k == 23) {
        EXPECT_EQ(s[k], '-') << s;
      } else {
        EXPECT_TRUE((s[k] >= '0' && s[k] <= '9') || (s[k] >= 'a' && s[k] <= 'f')) << s;
      }
    }
    EXPECT_EQ(s[14], '4') << s;
    // The top two bits of byte 8 are fixed at 10, so its first digit is 8, 9, a or b.
    EXPECT_NE(std::string("89ab").find(s[19]), std::string::npos) << s;
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace tarvix::random
