#include "base/secrets/search/pattern_matcher.h"

#include <algorithm>
#include <bit>

namespace tarvix::secrets {
namespace {

// The rows of the shallow states take at most this many entries: a table
// row per state of depth two of a great many patterns would outgrow them.
constexpr size_t kMaxDenseEntries = size_t{1} << 20;

}  // namespace

void PatternMatcher::Patterns::Add(std::string_view pattern) {
  if (pattern.empty()) return;
  spans_.push_back({bytes_.size(), static_cast<uint32_t>(pattern.size())});
  bytes_.append(pattern);
}

void PatternMatcher::Patterns::AddApart(std::string_view pattern, uint8_t kind, std::string_view extra) {
  if (pattern.empty() || kind == 0 || extra.size() >= (size_t{1} << 24)) return;
  Span span{bytes_.size(), static_cast<uint32_t>(pattern.size())};
  span.extra = static_cast<uint32_t>(extra.size());
  span.kind = kind;
  spans_.push_back(span);
  bytes_.append(pattern);
  bytes_.append(extra);
}

void PatternMatcher::Patterns::AddFrom(const Patterns& other, size_t i) {
  if (other.KindOf(i) != 0) {
    AddApart(other[i], other.KindOf(i), other.ExtraOf(i));
  } else {
    Add(other[i]);
  }
}

PatternMatcher::PatternMatcher(const Patterns& patterns) { build(patterns); }

std::vector<uint64_t> PatternMatcher::MarkedAlongFailures(const std::vector<State>& marked) const {
  std::vector<uint64_t> bits((fail_.size() + 63) / 64, 0);
  const auto set = [&](State s) { return (bits[s >> 6] >> (s & 63)) & 1; };
  for (const State s : marked) bits[s >> 6] |= uint64_t{1} << (s & 63);
  // States are numbered breadth first: a state's failure link comes before
  // it.
  for (State v = 1; v < fail_.size(); ++v) {
    if (set(fail_[v])) bits[v >> 6] |= uint64_t{1} << (v & 63);
  }
  return bits;
}

PatternMatcher::PatternMatcher(const std::vector<std::string>& patterns) {
  Patterns all;
  for (const std::string& pattern : patterns) all.Add(pattern);
  build(all);
}

void PatternMatcher::build(const Patterns& patterns) {
  // In byte order each pattern shares with the one before it the longest
  // prefix it shares with any before it, so the trie's nodes are made in one
  // walk. The first eight bytes, compared as a number, order most pairs.
  struct Key {
    uint64_t head;
    uint32_t index;
  };
  std::vector<Key> keys(patterns.size());
  for (size_t i = 0; i < patterns.size(); ++i) {
    const std::string_view p = patterns[i];
    uint64_t head = 0;
    for (size_t k = 0; k < 8; ++k) head = head << 8 | (k < p.size() ? static_cast<unsigned char>(p[k]) : 0);
    keys[i] = {head, static_cast<uint32_t>(i)};
  }
  std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
    return a.head != b.head ? a.head < b.head : patterns[a.index] < patterns[b.index];
  });

  // The trie in the order of the walk: node 0 is the root.
  size_t bytes = 1;
  for (size_t i = 0; i < patterns.size(); ++i) bytes += patterns[i].size();
  std::vector<uint32_t> parent = {kStart};
  std::vector<unsigned char> byteOf = {0};
  std::vector<uint32_t> ends = {0};  // the length of the pattern that ends at a node, else 0
  // A pattern told apart ends at the node too.
  constexpr uint32_t kApartEnd = uint32_t{1} << 31;
  std::vector<std::pair<uint32_t, uint32_t>> apartAt;  // (node, pattern) of each told apart
  parent.reserve(bytes);
  byteOf.reserve(bytes);
  ends.reserve(bytes);
  std::vector<uint32_t> path = {kStart};
  std::string_view previous;
  for (const Key& key : keys) {
    const std::string_view pattern = patterns[key.index];
    size_t common = 0;
    while (common < previous.size() && common < pattern.size() && previous[common] == pattern[common]) ++common;
    path.resize(common + 1);
    for (size_t depth = common; depth < pattern.size(); ++depth) {
      const auto node = static_cast<uint32_t>(parent.size());
      parent.push_back(path[depth]);
      byteOf.push_back(static_cast<unsigned char>(pattern[depth]));
      ends.push_back(0);
      path.push_back(node);
    }
    uint32_t& end = ends[path[pattern.size()]];
    if (patterns.KindOf(key.index) != 0) {
      end |= kApartEnd;
      apartAt.emplace_back(path[pattern.size()], key.index);
    } else {
      end = (end & kApartEnd) | static_cast<uint32_t>(pattern.size());
    }
    maxLength_ = std::max(maxLength_, pattern.size());
    previous = pattern;
  }
  keys = {};
  const size_t nodes = parent.size();

  // Children of each node of the walk, in the order of their bytes (the
  // walk makes them in that order).
  std::vector<uint32_t> firstEdge(nodes + 1, 0);
  for (size_t v = 1; v < nodes; ++v) ++firstEdge[parent[v] + 1];
  for (size_t s = 0; s < nodes; ++s) firstEdge[s + 1] += firstEdge[s];
  std::vector<uint32_t> children(nodes > 0 ? nodes - 1 : 0);
  {
    std::vector<uint32_t> cursor(firstEdge.begin(), firstEdge.end() - 1);
    for (size_t v = 1; v < nodes; ++v) children[cursor[parent[v]]++] = static_cast<uint32_t>(v);
  }
  parent = {};

  // Numbered again breadth first: the children of a node are then
  // consecutive, and the shallow states first.
  std::vector<uint32_t> order;  // old number of each new one
  order.reserve(nodes);
  order.push_back(kStart);
  firstChild_.assign(nodes + 1, 0);
  byte_.assign(nodes, 0);
  longest_.assign(nodes, 0);
  size_t depthTwoEnd = 1;
  size_t depthOneEnd = 1;
  std::vector<std::pair<uint32_t, uint32_t>> renamed;  // (node of the walk, state) of their ends
  for (size_t head = 0; head < order.size(); ++head) {
    const uint32_t old = order[head];
    firstChild_[head] = static_cast<uint32_t>(order.size());
    for (uint32_t k = firstEdge[old]; k < firstEdge[old + 1]; ++k) {
      const uint32_t child = children[k];
      byte_[order.size()] = byteOf[child];
      longest_[order.size()] = ends[child] & ~kApartEnd;
      if (ends[child] & kApartEnd) renamed.emplace_back(child, static_cast<uint32_t>(order.size()));
      order.push_back(child);
    }
    if (head == 0) depthOneEnd = order.size();
    if (head + 1 == depthOneEnd) depthTwoEnd = order.size();
  }
  firstChild_[nodes] = static_cast<uint32_t>(nodes);
  order = {};
  std::sort(apartAt.begin(), apartAt.end());
  std::sort(renamed.begin(), renamed.end());
  for (size_t r = 0, a = 0; r < renamed.size(); ++r) {
    while (a < apartAt.size() && apartAt[a].first < renamed[r].first) ++a;
    for (; a < apartAt.size() && apartAt[a].first == renamed[r].first; ++a) {
      apartEnds_.push_back({renamed[r].second, static_cast<uint32_t>(patterns[apartAt[a].second].size()), apartAt[a].second});
    }
  }
  std::sort(apartEnds_.begin(), apartEnds_.end(),
            [](const ApartEnd& a, const ApartEnd& b) { return a.state != b.state ? a.state < b.state : a.index < b.index; });
  apartAt = {};
  renamed = {};
  children = {};
  firstEdge = {};
  ends = {};
  byteOf = {};

  for (size_t v = 1; v < nodes; ++v) {
    if (class_[byte_[v]] == 0) class_[byte_[v]] = classes_++;
  }
  dense_ = static_cast<State>(depthTwoEnd * classes_ <= kMaxDenseEntries ? depthTwoEnd : depthOneEnd);
  delta_.assign(static_cast<size_t>(dense_) * classes_, kStart);

  // Breadth first, so that the state a failure leads to, always shallower,
  // is complete, its row too, before it is used.
  fail_.assign(nodes, kStart);
  for (size_t u = 0; u < nodes; ++u) {
    if (u < dense_) {
      State* row = &delta_[u * classes_];
      if (u != kStart) std::copy_n(&delta_[static_cast<size_t>(fail_[u]) * classes_], classes_, row);
      for (uint32_t v = firstChild_[u]; v < firstChild_[u + 1]; ++v) row[class_[byte_[v]]] = v;
    }
    for (uint32_t v = firstChild_[u]; v < firstChild_[u + 1]; ++v) {
      fail_[v] = u == kStart ? kStart : Next(fail_[u], byte_[v]);
      longest_[v] = std::max(longest_[v], longest_[fail_[v]]);
    }
  }
  if (apartEnds_.empty()) return;
  // A state's failure link is shallower, so numbered before it.
  apart_.assign((nodes + 63) / 64, 0);
  for (const ApartEnd& e : apartEnds_) apart_[e.state >> 6] |= uint64_t{1} << (e.state & 63);
  for (size_t v = 1; v < nodes; ++v) {
    if (Apart(fail_[v])) apart_[v >> 6] |= uint64_t{1} << (v & 63);
  }
}

PatternMatcher PatternMatcher::Growing(size_t tagBytes) {
  PatternMatcher m;
  m.growing_ = true;
  m.tagBytes_ = tagBytes;
  // No state has a row: every step is a growing one.
  m.dense_ = 0;
  m.addState(0, false);
  return m;
}

PatternMatcher::Prefix PatternMatcher::prefixOf(std::string_view bytes) {
  Prefix prefix = 0;
  for (const char c : bytes) prefix = prefix << 8 | static_cast<unsigned char>(c);
  return prefix | Prefix{bytes.size()} << 56;
}

namespace {

size_t slotOf(uint64_t prefix, size_t shift) { return static_cast<size_t>((prefix * 0x9e3779b97f4a7c15) >> shift); }

}  // namespace

PatternMatcher::State PatternMatcher::stateOf(Prefix prefix) const {
  const size_t mask = slots_.size() - 1;
  for (size_t slot = slotOf(prefix, shift_);; slot = (slot + 1) & mask) {
    const State s = slots_[slot];
    if (s == kStart || prefixes_[s] == prefix) return s;
  }
}

void PatternMatcher::addState(Prefix prefix, bool tag) {
  const auto s = static_cast<State>(prefixes_.size());
  prefixes_.push_back(prefix);
  longest_.push_back(0);
  tagged_.push_back(tag ? 1 : 0);
  if (s == kStart) return;
  // Half the slots at most are taken: a lookup of a prefix that is none
  // ends soon at an empty one. Doubled, the slots are filled again, which
  // costs each state a constant however many there are.
  if (2 * prefixes_.size() > slots_.size()) {
    const size_t size = std::bit_ceil(std::max<size_t>(64, 4 * prefixes_.size()));
    slots_.assign(size, kStart);
    shift_ = 64 - static_cast<size_t>(std::countr_zero(size));
    for (State t = 1; t < s; ++t) {
      if (prefixes_[t] >> 56 < 2) continue;
      size_t slot = slotOf(prefixes_[t], shift_);
      while (slots_[slot] != kStart) slot = (slot + 1) & (size - 1);
      slots_[slot] = t;
    }
  }
  if (prefix >> 56 == 1) {
    firstStates_[prefix & 0xff] = s;
    return;
  }
  size_t slot = slotOf(prefix, shift_);
  while (slots_[slot] != kStart) slot = (slot + 1) & (slots_.size() - 1);
  slots_[slot] = s;
}

void PatternMatcher::AddTag(std::string_view tag) {
  for (size_t k = 1; k <= tag.size(); ++k) {
    const Prefix prefix = prefixOf(tag.substr(0, k));
    if (k == 1 ? firstStates_[prefix & 0xff] != kStart : stateOf(prefix) != kStart) continue;
    addState(prefix, k == tagBytes_);
    if (k == 2) growingPairs_.emplace_back(static_cast<unsigned char>(tag[0]), static_cast<unsigned char>(tag[1]));
    const auto byte = static_cast<unsigned char>(tag[k - 1]);
    if (class_[byte] == 0) class_[byte] = classes_++;
  }
  maxLength_ = tagBytes_;
}

PatternMatcher::State PatternMatcher::SuffixOf(State s, size_t k) const {
  const Prefix last = prefixes_[s] & ((Prefix{1} << (8 * k)) - 1);
  return k == 1 ? firstStates_[last] : stateOf(Prefix{k} << 56 | last);
}

PatternMatcher::State PatternMatcher::nextGrowing(State s, unsigned char byte) const {
  // The state after s is the longest prefix that the bytes read end with:
  // s's bytes and byte, without as few of s's first bytes as make one.
  const Prefix have = prefixes_[s];
  const size_t length = std::min<size_t>(have >> 56, tagBytes_ - 1);
  for (size_t k = length; k >= 1; --k) {
    const Prefix last = have & ((Prefix{1} << (8 * k)) - 1);
    if (const State t = stateOf(Prefix{k + 1} << 56 | last << 8 | byte); t != kStart) return t;
  }
  return firstStates_[byte];
}

}  // namespace tarvix::secrets
