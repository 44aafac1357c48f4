#include "sdk/proto/tokensanitizer/pattern_matcher.h"

#include <algorithm>
#include <string_view>

namespace tarvix::tokensanitizer {

PatternMatcher::PatternMatcher(std::vector<std::string> patterns) {
  // In byte order (char_traits<char> compares bytes as unsigned) each
  // pattern shares with the one before it the longest prefix it shares with
  // any before it, so the trie's nodes are made in one walk, and the
  // children of a node in the order of their bytes.
  std::sort(patterns.begin(), patterns.end());
  patterns.erase(std::unique(patterns.begin(), patterns.end()), patterns.end());
  size_t bytes = 1;
  for (const std::string& pattern : patterns) bytes += pattern.size();
  std::vector<State> parent = {kStart};
  std::vector<unsigned char> byteOf = {0};
  std::vector<uint32_t> ends = {0};  // the length of the pattern that ends at a node, else 0
  parent.reserve(bytes);
  byteOf.reserve(bytes);
  ends.reserve(bytes);
  std::vector<State> path = {kStart};
  std::string_view previous;
  for (const std::string& pattern : patterns) {
    if (pattern.empty()) continue;
    size_t common = 0;
    while (common < previous.size() && common < pattern.size() && previous[common] == pattern[common]) ++common;
    path.resize(common + 1);
    for (size_t depth = common; depth < pattern.size(); ++depth) {
      const auto node = static_cast<State>(parent.size());
      parent.push_back(path[depth]);
      byteOf.push_back(static_cast<unsigned char>(pattern[depth]));
      ends.push_back(0);
      path.push_back(node);
    }
    ends[path[pattern.size()]] = static_cast<uint32_t>(pattern.size());
    maxLength_ = std::max(maxLength_, pattern.size());
    previous = pattern;
  }

  const size_t nodes = parent.size();
  firstEdge_.assign(nodes + 1, 0);
  for (size_t v = 1; v < nodes; ++v) ++firstEdge_[parent[v] + 1];
  for (size_t s = 0; s < nodes; ++s) firstEdge_[s + 1] += firstEdge_[s];
  edgeBytes_.resize(nodes - 1);
  edgeTargets_.resize(nodes - 1);
  std::vector<uint32_t> cursor(firstEdge_.begin(), firstEdge_.end() - 1);
  for (size_t v = 1; v < nodes; ++v) {
    const uint32_t k = cursor[parent[v]]++;
    edgeBytes_[k] = byteOf[v];
    edgeTargets_[k] = static_cast<State>(v);
  }
  for (uint32_t k = firstEdge_[kStart]; k < firstEdge_[kStart + 1]; ++k) fromStart_[edgeBytes_[k]] = edgeTargets_[k];

  // Breadth first, so that the state a failure leads to, always shallower,
  // is complete before it is used.
  fail_.assign(nodes, kStart);
  longest_.assign(nodes, 0);
  std::vector<State> queue;
  queue.reserve(nodes);
  queue.push_back(kStart);
  for (size_t head = 0; head < queue.size(); ++head) {
    const State u = queue[head];
    for (uint32_t k = firstEdge_[u]; k < firstEdge_[u + 1]; ++k) {
      const State v = edgeTargets_[k];
      fail_[v] = u == kStart ? kStart : Next(fail_[u], edgeBytes_[k]);
      longest_[v] = std::max(ends[v], longest_[fail_[v]]);
      queue.push_back(v);
    }
  }
}

}  // namespace tarvix::tokensanitizer
