// A held value cut short where a text shows it: a server that shortens a
// long message ("tvx1.a0Af..." or "[truncated]"), a log that keeps a line's
// first bytes, a display that keeps a token's head and tail around an
// ellipsis, a value split between a message and the trailer after it. The
// run the text keeps is the value's beginning or its end, which no form of
// the value holds whole, so it is found by the value's first and last bytes
// instead, and hidden where the text cuts it there (see the top of
// secret_registry.h). Every held value of kCutBytes or more is held so, in a
// table that grows as values come, whatever their number: a text is read
// once for the keys of all of them, and a value is compared only where a
// text holds its first (or last) bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/secrets/secret_registry.h"

namespace tarvix::secrets {

struct HeldForms::Ends {
  mutable std::shared_mutex mutex;

  // Holds values (views of the registry's, which keeps them while it lives)
  // by their ends; a shorter one than kCutBytes is no value cut short.
  void Add(std::span<const std::string_view> values);
  // Adds to runs the pieces of held values that text cuts short.
  void Find(std::string_view text, SecretRuns& runs) const;

  // Pairs of bytes by the halves of their bytes: a pair of bit k is where
  // the tables of the first byte's halves and of the second's all have it.
  struct alignas(16) PairTables {
    std::array<unsigned char, 16> firstLows{};
    std::array<unsigned char, 16> firstHighs{};
    std::array<unsigned char, 16> secondLows{};
    std::array<unsigned char, 16> secondHighs{};
  };

 private:
  // Where the text holds a value's first eight bytes (head) or its last
  // eight (tail) in one of its ways: as they stand, or as a JSON writer
  // quotes them.
  struct Key {
    uint32_t value;
    bool tail;
  };
  void hold(uint64_t key, Key at);
  void head(std::string_view text, size_t at, std::string_view value, SecretRuns& runs) const;
  void tail(std::string_view text, size_t end, std::string_view value, SecretRuns& runs) const;

  std::vector<std::string_view> values_;
  std::unordered_multimap<uint64_t, Key> byKey_;
  // The keys hashed to a bit each, kKeySpread bits a key at least, so that a
  // text's eight bytes are looked up only where one may be held.
  std::vector<uint64_t> filter_;
  uint32_t filterShift_ = 64;
  static constexpr size_t kKeySpread = 64;
  // The bytes the keys begin with; and, where the keys begin with few pairs
  // of bytes (a token and the values of a request), those pairs by the
  // halves of their bytes, a bit of eight for each pair, so that where the
  // processor looks bytes up by their halves 32 at once, a text is read 32
  // places at a time for them.
  std::array<bool, 256> firsts_{};
  std::vector<std::array<unsigned char, 2>> pairs_;
  static constexpr size_t kFewPairs = 64;
  PairTables pairTables_;
};

namespace internal {

// The ways a JSON writer quotes text, beside the text as it stands: in
// ASCII or not, its \u escapes' digits in capitals or not, "/" escaped or
// not, "<", ">" and "&" escaped or not (Go). Those that differ, the text as
// it stands first.
std::vector<std::string> quotedAsJSON(std::string_view text);

}  // namespace internal

}  // namespace tarvix::secrets
