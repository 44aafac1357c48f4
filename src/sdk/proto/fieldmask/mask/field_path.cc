/*
 * Builds field paths, turns them into masks and matches them against masks. Matching starts with
 * the mask's root and calls step once per key, keeping the nodes reached through both "*" and the
 * named key. Reset matching needs the mask to reach as deep as the path; select matching also
 * accepts a path below a leaf.
 */
#include "sdk/proto/fieldmask/mask/field_path.h"

#include <algorithm>

#include "sdk/proto/fieldmask/mask/mask.h"

namespace tarvix::mask {
namespace {

// Masks can hold a wildcard and a key at every level, so following both
// branches one by one could take exponential time. Instead the walk keeps the
// set of nodes reached after each key, which gives the same answers.
void step(std::vector<const Mask*>& nodes, const FieldKey& key) {
  std::vector<const Mask*> next;
  // A node leads to at most two others, its wildcard and its entry for the key.
  next.reserve(nodes.size() * 2);
  for (const Mask* node : nodes) {
    if (node->Any) next.push_back(node->Any.get());
    auto it = node->FieldParts.find(key);
    if (it != node->FieldParts.end() && it->second) next.push_back(it->second.get());
  }
  // Wildcard and key may point to one shared node. Without removing repeats, the list could double
  // at each step.
  if (next.size() > 1) {
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
  }
  nodes.swap(next);
}

// (matches, final) of reset matching.
std::pair<bool, bool> resetMatch(const std::vector<FieldKey>& keys, const Mask* mask) {
  if (mask == nullptr || keys.size() >= static_cast<size_t>(kMaxDepth)) return {false, false};
  std::vector<const Mask*> nodes{mask};
  for (const FieldKey& key : keys) {
    step(nodes, key);
    // A leaf has no successors, so mask "a" does not match path a.b.
    if (nodes.empty()) return {false, false};
  }
  // One leaf among the nodes is enough: mask "a.b,*.b.c" is final for path a.b.
  bool final = std::any_of(nodes.begin(), nodes.end(), [](const Mask* n) { return n->IsEmpty(); });
  return {true, final};
}

}  // namespace

FieldPath FieldPath::Join(const std::vector<FieldKey>& keys) const {
  std::vector<FieldKey> joined;
  joined.reserve(keys_.size() + keys.size());
  joined.insert(joined.end(), keys_.begin(), keys_.end());
  joined.insert(joined.end(), keys.begin(), keys.end());
  return FieldPath(std::move(joined));
}

FieldPath FieldPath::Parent() const {
  if (keys_.empty()) return FieldPath();
  return FieldPath(std::vector<FieldKey>(keys_.begin(), keys_.end() - 1));
}

// Gives a chain with one key per level; the empty path gives an empty mask.
MaskPtr FieldPath::ToMask() const {
  MaskPtr root = New();
  Mask* node = root.get();
  for (const FieldKey& key : keys_) {
    MaskPtr sub = New();
    // Taken before the move, which leaves sub null.
    Mask* next = sub.get();
    node->FieldParts[key] = std::move(sub);
    node = next;
  }
  return root;
}

bool FieldPath::IsPrefixOf(const FieldPath& other) const {
  // The size test makes the prefix strict and keeps std::equal within other's keys.
  return keys_.size() < other.keys_.size() && std::equal(keys_.begin(), keys_.end(), other.keys_.begin());
}

bool FieldPath::MatchesResetMask(const Mask* mask) const { return resetMatch(keys_, mask).first; }

bool FieldPath::MatchesResetMaskFinal(const Mask* mask) const {
  auto [matches, final] = resetMatch(keys_, mask);
  return matches && final;
}

bool FieldPath::MatchesSelectMask(const Mask* mask) const { return MatchesSelectMaskInner(mask).first; }

// Returns whether the path is selected, and whether it lies below a selected leaf. Mask "a" gives
// {true, true} for a.b; mask "a.b" gives {true, false} for a, an ancestor of a selected field. A
// null mask selects everything.
std::pair<bool, bool> FieldPath::MatchesSelectMaskInner(const Mask* mask) const {
  if (keys_.size() >= static_cast<size_t>(kMaxDepth)) return {false, false};
  if (mask == nullptr) return {true, !keys_.empty()};
  bool selected = false;
  bool inner = false;
  std::vector<const Mask*> nodes{mask};
  for (size_t i = 0;; ++i) {
    // A leaf (an empty node) selects everything below it and ends its branch.
    auto leaves = std::remove_if(nodes.begin(), nodes.end(), [](const Mask* n) { return n->IsEmpty(); });
    if (leaves != nodes.end()) {
      selected = true;
      inner = inner || i < keys_.size();
      nodes.erase(leaves, nodes.end());
    }
    if (i == keys_.size()) {
      if (!nodes.empty()) selected = true;
      return {selected, inner};
    }
    // No branch is left to follow, but a leaf met earlier may already have selected the path.
    if (nodes.empty()) return {selected, inner};
    step(nodes, keys_[i]);
  }
}

}  // namespace tarvix::mask
