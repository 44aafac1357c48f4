/*
 * Tests ByteSet in two steps: first which bytes Has accepts, then whether Find stops at the right
 * one. The second step trusts Has, since naiveFind uses it as the reference for Find, so a wrong
 * table shows up in the first test.
 */
#include "base/text/scan.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvix::text {
namespace {

using Marks = ByteSet<true, true, '\\', '`', '<', '&', ']', '_', '*'>;
using Blanks = ByteSet<false, false, ' ', '\t', '\n', '\r', '\v', '\f'>;
using Controls = ByteSet<true, false>;
using NonAscii = ByteSet<false, true>;

template <class Set>
size_t naiveFind(std::string_view s, size_t from) {
  while (from < s.size() && !Set::Has(s[from])) ++from;
  return from;
}

TEST(ByteSetTest, MembersAreTheListedAndTheAskedRanges) {
  struct Case {
    const char* name;
    bool (*has)(char);
    std::string in;
    std::string out;
  };
  // Strings that hold a zero byte are given a length, as a plain literal would end at that byte.
  const Case cases[] = {
      {"listed only", Blanks::Has, " \t\n\r\v\f", std::string("\x00\x01\x1f\x7f\xc2\x0e", 6)},
      {"controls", Controls::Has, std::string("\x00\x1f\t\n", 4), "\x20\x7f\x80 a"},
      {"non-ASCII", NonAscii::Has, "\x7f\x80\xc2\xff", std::string("\x00\x1f a~", 5)},
      {"marks", Marks::Has, std::string("\\`<&]_*\x05\x7f\xe2", 10), "a Z0-.:>[("},
  };
  for (const Case& c : cases) {
    for (char b : c.in) EXPECT_TRUE(c.has(b)) << c.name << ": byte " << int(static_cast<unsigned char>(b));
    for (char b : c.out) EXPECT_FALSE(c.has(b)) << c.name << ": byte " << int(static_cast<unsigned char>(b));
  }
}

// Every length around the sixteen-byte blocks, every start and every place
// of the byte sought (or none), against a byte-by-byte search.
TEST(ByteSetTest, FindAgreesWithAByteByByteSearch) {
  struct Case {
    const char* name;
    size_t (*find)(std::string_view, size_t);
    size_t (*naive)(std::string_view, size_t);
    char hit;
    char filler;
  };
  // The hit must be in the set and the filler outside it. '~' is 0x7E, just below the first byte
  // of NonAscii.
  const Case cases[] = {
      {"listed byte", Marks::Find, naiveFind<Marks>, '_', 'a'},
      {"control byte", Marks::Find, naiveFind<Marks>, '\x01', 'z'},
      {"multi-byte start", Marks::Find, naiveFind<Marks>, '\xc2', '-'},
      {"delete", NonAscii::Find, naiveFind<NonAscii>, '\x7f', '~'},
      {"a blank of another kind", Blanks::Find, naiveFind<Blanks>, '\v', 'x'},
  };
  for (const Case& c : cases) {
    // Lengths up to 50 cover texts too short for a block, exact multiples of sixteen and leftover
    // tails. Hits before from must be ignored: with length 20, from 16 and a hit at 10, the last
    // block starts at 4 and sees that hit, so it has to be shifted out.
    for (size_t len = 0; len <= 50; ++len) {
      for (size_t at = 0; at <= len; ++at) {  // at == len: no hit
        std::string s(len, c.filler);
        if (at < len) s[at] = c.hit;
        for (size_t from = 0; from <= len + 1; ++from) {
          ASSERT_EQ(c.find(s, from), c.naive(s, from))
              << c.name << ": length " << len << ", hit at " << at << ", from " << from;
        }
      }
    }
  }
}

TEST(ByteSetTest, FindReturnsTheFirstOfSeveral) {
  // The marks stand at 20, 24 and 55. The first two share a block in the search from 0, so the
  // lower one must win.
  const std::string s = std::string(20, 'a') + "*" + std::string(3, 'b') + "*" + std::string(30, 'c') + "*";
  EXPECT_EQ(Marks::Find(s, 0), 20u);
  EXPECT_EQ(Marks::Find(s, 21), 24u);
  EXPECT_EQ(Marks::Find(s, 25), s.size() - 1);
}

}  // namespace
}  // namespace tarvix::text
