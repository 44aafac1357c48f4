// Writing a node of a document read with LoadDocument back as the document
// wrote it: what was plain stays plain where it reads back the same, what
// was quoted stays quoted, and a node reached through aliases is written
// once under its anchor. A file the CLI changes keeps what it does not
// change through this one writer.
#pragma once

#include <yaml-cpp/yaml.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/yaml/document.h"

namespace tarvix::yamldoc {

// The nodes the file reaches through aliases, written as the file wrote
// them: once under their anchor, then as aliases of it. Writing what an
// alias stands for in its place instead made a file of a hundred kilobytes
// take gigabytes.
class Anchors {
 public:
  // names: the file's name for the anchor of each shared node, by the
  // offset of the node (AnchorAt).
  Anchors(const YAML::Node& root, const std::unordered_map<int, std::string>& names);

  // Writes the anchor of a node reached again later, or the alias of one
  // written before; true when the alias stands for the node.
  bool Alias(YAML::Emitter& out, const YAML::Node& node);

 private:
  const std::unordered_map<int, std::string>& names_;
  NodeSet shared_;
  // The name each shared node was written under; empty before.
  std::vector<std::string> written_;
  std::unordered_set<std::string> used_;
  int made_ = 0;
};

// Writes node, with the tag the file gave it. A scalar tagged "?" (plain in
// the file), or with a tag of its own, is written plain where it reads back
// the same, every other scalar double-quoted; anchors, when given, keeps the
// file's anchors and aliases.
void EmitNode(YAML::Emitter& out, const YAML::Node& node, Anchors* anchors = nullptr);

// Writes one member of the mapping being written, as EmitNode writes the
// members of a mapping node: a key that is no scalar, or could pass the
// length a key on its line may have, as an explicit "? key".
void EmitMember(YAML::Emitter& out, const YAML::Node& key, const YAML::Node& value, Anchors* anchors = nullptr);

}  // namespace tarvix::yamldoc
