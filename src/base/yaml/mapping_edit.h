// Changing a mapping of a document read with LoadDocument, key by key, as
// the readers that take merge keys see it (MergedEntries): what comes out
// is a mapping of its own to stand in the read one's place, so that every
// other use of the read one (through an alias or a merge key) reads as it
// did. The nodes it does not change stay as the file wrote them, tags,
// anchors and aliases too, for node_writer to write back.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "base/yaml/node.h"

namespace tarvix::yamldoc {

class MappingEdit {
 public:
  // Whether a member whose key is key stands before a new member named
  // name, where the mapping's members are in their order.
  using Order = std::function<bool(const Node& key, std::string_view name)>;

  // node is the mapping as read (anything but a mapping: none, and the
  // result is a mapping). A shared one, which the file uses elsewhere too,
  // is merged rather than copied where a key is set ("<<: *it" and the key),
  // so that the settings it holds are written once.
  MappingEdit(const Node& node, bool shared, Order order);

  // key reads as value: its own member takes it in its place; a key that
  // only a merge brings gets a member of its own, which wins over the merge;
  // a new member goes after the last one that order puts before it.
  void Set(std::string_view key, Node value);

  // key reads as nothing: its own member goes, and so does every merge that
  // brings the key, and each key those merges brought besides that now
  // reads otherwise gets a member of its own with the value it had (a copy
  // of what the file writes once, an alias of what it anchors).
  Error Remove(std::string_view key);

  bool Changed() const { return changed_; }
  // The mapping as changed, with the read one's tag, and its anchor where
  // nothing else uses it: the node read when nothing changed it.
  Node Result() const;

 private:
  void insert(Node key, Node value);

  Node read_;
  Order order_;
  std::string tag_;
  std::string anchor_;
  std::vector<Node::Member> members_;
  // The texts of the members' own keys, merge keys aside.
  std::unordered_set<std::string> own_;
  bool changed_ = false;
};

// What the members of a mapping become, given them with the nodes below
// them rebuilt; none keeps them as they are. map is the mapping as it was.
using MembersOf =
    std::function<std::optional<std::vector<Node::Member>>(const Node& map, const std::vector<Node::Member>& members)>;

// root with the mappings whose members members changes rebuilt, and every
// node that holds one of them in turn: each node once, and each of its uses
// (through an alias or not) a use of the one rebuilt node, so that the
// writer still writes a node the file uses again once, under its anchor, at
// its first place in the new order. A node of the file the file uses again
// is looked at once.
Node RebuildMappings(const Node& root, const MembersOf& members);

}  // namespace tarvix::yamldoc
