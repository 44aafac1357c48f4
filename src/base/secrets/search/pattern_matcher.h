// Many byte strings found in a text in one pass over it (Aho–Corasick),
// whatever their number: the work per byte of text does not grow with the
// patterns, only the memory does.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix::secrets {

class PatternMatcher {
 public:
  using State = uint32_t;
  // Where a text starts, and where it is after a byte that continues no
  // pattern.
  static constexpr State kStart = 0;

  // Patterns written one after another into one buffer: the forms of many
  // held values are many short strings, each of which would otherwise take
  // an allocation of its own.
  class Patterns {
   public:
    // Empty patterns are left out.
    void Add(std::string_view pattern);
    // A pattern that the matcher tells apart from the others (see Apart):
    // it counts in no Longest, and kind (not 0) and the bytes of extra say
    // what whoever finds it is to check of the text.
    void AddApart(std::string_view pattern, uint8_t kind, std::string_view extra);
    // Pattern i of other, as it was added.
    void AddFrom(const Patterns& other, size_t i);
    size_t size() const { return spans_.size(); }
    std::string_view operator[](size_t i) const { return {bytes_.data() + spans_[i].begin, spans_[i].size}; }
    // The kind of a pattern added by AddApart, 0 for the others, and its
    // extra bytes.
    uint8_t KindOf(size_t i) const { return spans_[i].kind; }
    std::string_view ExtraOf(size_t i) const {
      return {bytes_.data() + spans_[i].begin + spans_[i].size, spans_[i].extra};
    }

   private:
    struct Span {
      uint64_t begin;
      uint32_t size;
      uint32_t extra : 24 = 0;  // the bytes after the pattern's
      uint32_t kind : 8 = 0;
    };
    std::string bytes_;
    std::vector<Span> spans_;
  };

  // A matcher without patterns matches nothing.
  explicit PatternMatcher(const Patterns& patterns);
  explicit PatternMatcher(const std::vector<std::string>& patterns);

  // A matcher of tags alone, each of tagBytes bytes, that takes more of
  // them at any time (AddTag) at a cost that does not grow with those it
  // holds: Longest is 0 everywhere, Tagged tells where a tag ends. Its
  // states are the tags' prefixes, each known by its bytes, so that adding
  // one builds nothing again; a step looks the bytes read up by the
  // longest first, a few lookups at most.
  static PatternMatcher Growing(size_t tagBytes);
  // Adds a tag of tagBytes bytes to a growing matcher; one held already
  // changes nothing.
  void AddTag(std::string_view tag);

  // The state after reading byte in state s. The shallow states, where most
  // of a text is read, step by a table of every byte class; deeper ones,
  // which have few edges, by their edges and failure links, down to a
  // shallow one at worst.
  State Next(State s, unsigned char byte) const {
    const uint32_t c = class_[byte];
    if (c == 0) return kStart;
    for (;;) {
      if (s < dense_) return delta_[static_cast<size_t>(s) * classes_ + c];
      if (growing_) [[unlikely]] return nextGrowing(s, byte);
      for (uint32_t v = firstChild_[s]; v < firstChild_[s + 1]; ++v) {
        if (byte_[v] == byte) return v;
      }
      s = fail_[s];
    }
  }
  // The length of the longest pattern that ends where the bytes read into s
  // end; 0 when none does.
  uint32_t Longest(State s) const { return longest_[s]; }
  // Whether a tag ends where the bytes read into s end.
  bool Tagged(State s) const { return !tagged_.empty() && tagged_[s] != 0; }
  // A growing matcher's: how many bytes of a tag the bytes read into s end
  // with; 0 in other matchers.
  size_t DepthOf(State s) const { return growing_ ? static_cast<size_t>(prefixes_[s] >> 56) : 0; }
  // A growing matcher's: the state of the last k bytes read into s (k less
  // than its depth), kStart where no tag begins with them.
  State SuffixOf(State s, size_t k) const;
  // Whether a pattern added by Patterns::AddApart ends where the bytes read
  // into s end (it, or a shorter one on its failure links).
  bool Apart(State s) const { return !apart_.empty() && ((apart_[s >> 6] >> (s & 63)) & 1); }
  // Calls f(length, index) for each pattern added by Patterns::AddApart
  // that ends where the bytes read into s end, index its place among the
  // patterns the matcher was made of, the longest first.
  template <typename F>
  void ForEachApart(State s, F f) const {
    for (State t = s; t != kStart && Apart(t); t = fail_[t]) {
      const auto first = std::lower_bound(apartEnds_.begin(), apartEnds_.end(), ApartEnd{t, 0, 0},
                                          [](const ApartEnd& a, const ApartEnd& b) { return a.state < b.state; });
      for (auto e = first; e != apartEnds_.end() && e->state == t; ++e) f(e->length, e->index);
    }
  }
  // A bit for each state, set where a state of marked is the state itself
  // or one on its failure links: the bytes read into it end with those of
  // such a state.
  std::vector<uint64_t> MarkedAlongFailures(const std::vector<State>& marked) const;
  // The length of the longest pattern.
  size_t MaxLength() const { return maxLength_; }
  // Calls f(first, second) for the first two bytes of every pattern of two
  // bytes or more.
  template <typename F>
  void ForEachPair(F f) const {
    if (growing_) {
      for (const auto& [first, second] : growingPairs_) f(first, second);
      return;
    }
    for (uint32_t v = firstChild_[kStart]; v < firstChild_[kStart + 1]; ++v) {
      for (uint32_t w = firstChild_[v]; w < firstChild_[v + 1]; ++w) f(byte_[v], byte_[w]);
    }
  }

 private:
  PatternMatcher() = default;
  void build(const Patterns& patterns);

  // A growing matcher's prefix of tags as a number: its bytes, the first
  // highest, and its length in the top byte.
  using Prefix = uint64_t;
  static Prefix prefixOf(std::string_view bytes);
  // The state of a prefix, or kStart where no tag begins with it.
  State stateOf(Prefix prefix) const;
  void addState(Prefix prefix, bool tag);
  [[gnu::noinline]] State nextGrowing(State s, unsigned char byte) const;

  // The trie's nodes are the states, numbered breadth first, so that the
  // children of node s are the nodes [firstChild_[s], firstChild_[s + 1]),
  // in the order of their bytes, and the shallow states come first.
  std::vector<uint32_t> firstChild_;
  std::vector<unsigned char> byte_;  // the byte of the edge into a node
  // The state of the longest proper suffix of s's bytes that is a node.
  std::vector<State> fail_;
  std::vector<uint32_t> longest_;
  std::vector<uint8_t> tagged_;  // a growing matcher's; empty in others
  // The states where a pattern told apart ends, each with its length and
  // index, in the order of the states; and a bit for each state where one
  // ends or on its failure links (empty where none is held).
  struct ApartEnd {
    State state;
    uint32_t length;
    uint32_t index;
  };
  std::vector<ApartEnd> apartEnds_;
  std::vector<uint64_t> apart_;
  // Bytes that stand in some pattern have a class 1 ... classes_ - 1, other
  // bytes class 0, which leads to kStart from any state.
  std::array<uint32_t, 256> class_{};
  uint32_t classes_ = 1;
  // The states [0, dense_) have a row of delta_, the state after each class.
  State dense_ = 1;
  std::vector<State> delta_;
  size_t maxLength_ = 0;
  // A growing matcher: the length of its tags, each state's prefix, the
  // states of the prefixes by their hash (open addressing, kStart for none;
  // the prefixes of one byte apart, by the byte) and the pairs of bytes
  // the tags begin with.
  bool growing_ = false;
  size_t tagBytes_ = 0;
  std::vector<Prefix> prefixes_;
  std::vector<State> slots_;
  size_t shift_ = 64;
  std::array<State, 256> firstStates_{};
  std::vector<std::pair<unsigned char, unsigned char>> growingPairs_;
};

}  // namespace tarvix::secrets
