#include "base/yaml/node_writer.h"

#include <unordered_set>

namespace tarvix::yamldoc {
namespace {

// The nodes of root, each once, in the order a walk first reaches them; a
// node of one handle is reached once where the node that holds it is.
template <class Visit>
void walkOnce(const Node& node, std::unordered_set<const void*>& seen, const Visit& visit) {
  if (!node.SoleHandle() && !seen.insert(node.Identity()).second) return;
  visit(node);
  for (const Node& item : node.Items()) walkOnce(item, seen, visit);
  for (const auto& [key, value] : node.Members()) {
    walkOnce(key, seen, visit);
    walkOnce(value, seen, visit);
  }
}

}  // namespace

Anchors::Anchors(const Node& root) {
  for (const Node& node : SharedNodes(root)) anchored_.Add(node);
  std::unordered_set<const void*> seen;
  walkOnce(root, seen, [this](const Node& node) {
    if (!node.Anchor().empty()) anchored_.Add(node);
    verbatimTags_ = verbatimTags_ || NeedsVerbatimTag(node.Tag());
  });
  written_.resize(anchored_.Size());
}

std::string Anchors::Use(const Node& node, bool& alias) {
  alias = false;
  // Only a node with an anchor of the file's, or reached more than once,
  // is looked up.
  if (anchored_.Size() == 0 || (node.Anchor().empty() && node.SoleHandle())) return {};
  const std::optional<size_t> index = anchored_.Find(node);
  if (!index) return {};
  if (!written_[*index].empty()) {
    alias = true;
    return written_[*index];
  }
  std::string name = IsWritableAnchor(node.Anchor()) ? node.Anchor() : std::string();
  while (name.empty() || !used_.insert(name).second) name = "a" + std::to_string(++made_);
  written_[*index] = name;
  return name;
}

void WriteNode(Writer& out, const Node& node, Anchors* anchors) {
  std::string anchor;
  if (anchors != nullptr) {
    bool alias = false;
    anchor = anchors->Use(node, alias);
    if (alias) return out.Alias(anchor);
  }
  switch (node.GetKind()) {
    case Node::Kind::kNull:
      return out.Null(node.Text(), node.Tag(), anchor);
    case Node::Kind::kScalar:
      if (node.IsProgramString()) return out.String(node.Text(), anchor);
      return out.Scalar(node.Text(), node.Style(), node.Tag(), anchor);
    // Collections are written in block style: a plain scalar a flow holds
    // may be one that the emitter writes plain only there ("12:30", which
    // readers of YAML 1.1 read as a number, quoted in a flow).
    case Node::Kind::kSequence:
      out.BeginSequence(false, node.Tag(), anchor);
      for (const Node& item : node.Items()) WriteNode(out, item, anchors);
      return out.EndSequence();
    case Node::Kind::kMapping:
      out.BeginMapping(false, node.Tag(), anchor);
      for (const auto& [key, value] : node.Members()) WriteMember(out, key, value, anchors);
      return out.EndMapping();
  }
}

void WriteMember(Writer& out, const Node& key, const Node& value, Anchors* anchors) {
  WriteNode(out, key, anchors);
  WriteNode(out, value, anchors);
}

Result<std::string> WriteDocument(const Node& root, int indent, size_t sizeLimit) {
  Anchors anchors(root);
  Writer out(Writer::Options{.indent = indent, .verbatimTags = anchors.NeedsVerbatimTags(), .sizeLimit = sizeLimit});
  WriteNode(out, root, &anchors);
  return out.Finish();
}

}  // namespace tarvix::yamldoc
