#include "base/yaml/mapping_edit.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/yaml/document.h"

namespace tarvix::yamldoc {
namespace {

// Whether member key k is the key named key (a merge key never is).
bool named(const Node& k, std::string_view key) { return !IsMergeKey(k) && k.IsScalar() && k.Text() == key; }

// The merged entries by key: a scalar key by its text, any other by the
// node it is.
class EntryIndex {
 public:
  explicit EntryIndex(const std::vector<Node::Member>& entries) {
    for (const auto& [key, value] : entries) {
      if (key.IsScalar()) {
        byText_.emplace(key.Text(), value.Identity());
      } else {
        byNode_.emplace(key.Identity(), value.Identity());
      }
    }
  }
  // The value that key reads as; none when no entry has it.
  const void* Find(const Node& key) const {
    if (key.IsScalar()) {
      const auto it = byText_.find(key.Text());
      return it == byText_.end() ? nullptr : it->second;
    }
    const auto it = byNode_.find(key.Identity());
    return it == byNode_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::string, const void*> byText_;
  std::unordered_map<const void*, const void*> byNode_;
};

bool brings(const Node& merged, std::string_view key) {
  auto entries = MergedEntries(merged);
  if (!entries.ok()) return false;
  for (const auto& entry : *entries) {
    if (named(entry.first, key)) return true;
  }
  return false;
}

// A node of the program's own that reads as node does, for a second place
// in the document: an alias, or a node with an anchor, stays itself (written
// as an alias of it); any other is copied, its items and members in turn.
Node copyForAnotherPlace(const Node& node) {
  if (node.IsAlias() || !node.Anchor().empty()) return node;
  auto data = std::make_shared<NodeData>();
  data->kind = node.GetKind();
  data->style = node.Style();
  data->programString = node.IsProgramString();
  data->typedByText = node.TypedByText();
  data->place = node.Mark();
  data->text = node.Text();
  std::optional<std::string> value;
  if (node.Value() != node.Text()) value = node.Value();
  if (!node.Tag().empty() || value) {
    data->properties = std::make_unique<NodeData::Properties>(NodeData::Properties{node.Tag(), {}, std::move(value)});
  }
  for (const Node& item : node.Items()) data->Entries().items.push_back(copyForAnotherPlace(item));
  for (const auto& [key, value] : node.Members()) {
    data->Entries().members.emplace_back(copyForAnotherPlace(key), copyForAnotherPlace(value));
  }
  return Node(std::move(data), node.Mark(), false);
}

}  // namespace

MappingEdit::MappingEdit(const Node& node, bool shared, Order order) : read_(node), order_(std::move(order)) {
  if (!node.IsMapping()) {
    changed_ = true;
    return;
  }
  tag_ = node.Tag();
  if (!shared) {
    // A node no other place uses keeps its anchor.
    anchor_ = node.Anchor();
    members_ = node.Members();
    for (const auto& [key, value] : members_) {
      if (named(key, key.Text())) own_.insert(key.Text());
    }
  } else if (node.Size() > 0) {
    members_.emplace_back(Node::Plain("<<"), node);
  }
}

void MappingEdit::insert(Node key, Node value) {
  // From the end: members set in their order are each one step.
  size_t at = members_.size();
  if (key.IsScalar()) {
    while (at > 0 && !order_(members_[at - 1].first, key.Text())) --at;
    own_.insert(key.Text());
  }
  members_.insert(members_.begin() + static_cast<std::ptrdiff_t>(at), {std::move(key), std::move(value)});
}

void MappingEdit::Set(std::string_view key, Node value) {
  changed_ = true;
  if (own_.contains(std::string(key))) {
    for (auto& [k, v] : members_) {
      if (named(k, key)) {
        v = std::move(value);
        return;
      }
    }
  }
  insert(Node::String(std::string(key)), std::move(value));
}

Error MappingEdit::Remove(std::string_view key) {
  auto before = MergedEntries(Node::Mapping(members_));
  if (!before.ok()) return before.error();
  bool read = false;
  for (const auto& entry : *before) read = read || named(entry.first, key);
  if (!read) return nullptr;
  changed_ = true;
  // A merged mapping stays as the file wrote it, for its other uses: the
  // mapping stops merging it instead.
  std::vector<Node::Member> kept;
  own_.erase(std::string(key));
  for (auto& member : members_) {
    if (named(member.first, key)) continue;
    if (IsMergeKey(member.first)) {
      const Node& merged = member.second;
      if (merged.IsMapping() && brings(merged, key)) continue;
      if (merged.IsSequence()) {
        std::vector<Node> items;
        for (const Node& item : merged.Items()) {
          if (!brings(item, key)) items.push_back(item);
        }
        if (items.empty()) continue;
        if (items.size() == 1) {
          member.second = items.front();
        } else if (items.size() < merged.Size()) {
          member.second = Node::Sequence(std::move(items), merged.Tag());
        }
      }
    }
    kept.push_back(std::move(member));
  }
  members_ = std::move(kept);
  auto after = MergedEntries(Node::Mapping(members_));
  if (!after.ok()) return after.error();
  const EntryIndex now(*after);
  for (const auto& [k, v] : *before) {
    if (named(k, key) || now.Find(k) == v.Identity()) continue;
    insert(copyForAnotherPlace(k), copyForAnotherPlace(v));
  }
  return nullptr;
}

Node MappingEdit::Result() const {
  if (!changed_) return read_;
  auto data = std::make_shared<NodeData>();
  data->kind = Node::Kind::kMapping;
  if (!members_.empty()) data->Entries().members = members_;
  if (!tag_.empty() || !anchor_.empty()) {
    data->properties = std::make_unique<NodeData::Properties>(NodeData::Properties{tag_, anchor_, {}});
  }
  return Node(std::move(data), {}, false);
}

namespace {

class Rebuild {
 public:
  explicit Rebuild(const MembersOf& members) : members_(members) {}

  Node Of(const Node& use) {
    if (use.Size() == 0 && !use.IsMapping()) return use;
    if (const auto it = rebuilt_.find(use.Identity()); it != rebuilt_.end()) {
      return it->second ? it->second->UsedAs(use) : use;
    }
    std::optional<Node> node = build(use);
    rebuilt_.emplace(use.Identity(), node);
    return node ? node->UsedAs(use) : use;
  }

 private:
  // The node rebuilt; none where it stays as it is.
  std::optional<Node> build(const Node& node) {
    // What is read is copied from its first entry that changes on.
    if (node.IsSequence()) {
      const std::vector<Node>& read = node.Items();
      std::vector<Node> items;
      bool changed = false;
      for (size_t i = 0; i < read.size(); ++i) {
        Node item = Of(read[i]);
        if (!changed && !item.Is(read[i])) {
          changed = true;
          items.assign(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (changed) items.push_back(std::move(item));
      }
      if (!changed) return std::nullopt;
      return node.WithContent(std::move(items), {});
    }
    const std::vector<Node::Member>& read = node.Members();
    std::vector<Node::Member> members;
    bool changed = false;
    for (size_t i = 0; i < read.size(); ++i) {
      Node key = Of(read[i].first);
      Node value = Of(read[i].second);
      const bool same = key.Is(read[i].first) && value.Is(read[i].second);
      if (!changed && !same) {
        changed = true;
        members.assign(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(i));
      }
      if (changed) members.emplace_back(std::move(key), std::move(value));
    }
    if (auto other = members_(node, changed ? members : read)) {
      members = std::move(*other);
      changed = true;
    }
    if (!changed) return std::nullopt;
    return node.WithContent({}, std::move(members));
  }

  const MembersOf& members_;
  std::unordered_map<const void*, std::optional<Node>> rebuilt_;
};

}  // namespace

Node RebuildMappings(const Node& root, const MembersOf& members) { return Rebuild(members).Of(root); }

}  // namespace tarvix::yamldoc
