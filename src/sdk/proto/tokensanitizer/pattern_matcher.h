// Many byte strings found in a text in one pass over it (Aho–Corasick),
// whatever their number: the work per byte of text does not grow with the
// patterns, only the memory does.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvix::tokensanitizer {

class PatternMatcher {
 public:
  using State = uint32_t;
  // Where a text starts, and where it is after a byte that continues no
  // pattern.
  static constexpr State kStart = 0;

  // Empty patterns are left out; a matcher without patterns matches nothing.
  explicit PatternMatcher(std::vector<std::string> patterns);

  // The state after reading byte in state s.
  State Next(State s, unsigned char byte) const {
    while (s != kStart) {
      for (uint32_t k = firstEdge_[s]; k < firstEdge_[s + 1]; ++k) {
        if (edgeBytes_[k] == byte) return edgeTargets_[k];
      }
      s = fail_[s];
    }
    return fromStart_[byte];
  }
  // The length of the longest pattern that ends where the bytes read into s
  // end; 0 when none does.
  uint32_t Longest(State s) const { return longest_[s]; }
  // The length of the longest pattern.
  size_t MaxLength() const { return maxLength_; }

 private:
  // The trie's nodes are the states; the edges of node s are
  // [firstEdge_[s], firstEdge_[s + 1]), in the order of their bytes.
  std::vector<uint32_t> firstEdge_;
  std::vector<unsigned char> edgeBytes_;
  std::vector<State> edgeTargets_;
  // The state of the longest proper suffix of s's bytes that is a node.
  std::vector<State> fail_;
  std::vector<uint32_t> longest_;
  // The start state's transitions, one per byte: most bytes of a text are
  // read there.
  std::array<State, 256> fromStart_{};
  size_t maxLength_ = 0;
};

}  // namespace tarvix::tokensanitizer
