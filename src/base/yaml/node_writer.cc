#include "base/yaml/node_writer.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "base/yaml/emit.h"
#include "base/yaml/plain_scalar.h"

namespace tarvix::yamldoc {
namespace {

// A name the writer takes as it is.
bool plainName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
  });
}

// A key that is no scalar, or whose written form could pass the length a
// key on its line may have, is written as an explicit "? key".
bool needsExplicitKey(const YAML::Node& key) {
  return !key.IsScalar() ||
         NeedsExplicitKey(key.Scalar(), [&key](YAML::Emitter& written) { EmitNode(written, key, nullptr); });
}

// Writes the tag the file gave a node ("!!binary", "!custom", "!<...>"): the
// tag is its meaning as much as its text is ("!!null null" is no token). A
// plain or quoted node has none of its own. A tag in neither shorthand (a
// handle of the file's %TAG directives), or whose name holds what only a
// verbatim tag holds (",", "[", "]"), is written verbatim.
void emitTag(YAML::Emitter& out, const std::string& tag) {
  if (TagOf(tag) == YAMLTag::kNonSpecific) return;
  constexpr std::string_view kSchema = "tag:yaml.org,2002:";
  const std::string_view name = std::string_view(tag).substr(tag.starts_with(kSchema) ? kSchema.size() : 1);
  const bool shorthand = name.find_first_of("!,[]") == std::string_view::npos;
  if (shorthand && tag.starts_with(kSchema)) {
    out << YAML::SecondaryTag(std::string(name));
  } else if (shorthand && tag.starts_with('!')) {
    out << YAML::LocalTag(std::string(name));
  } else {
    out << YAML::VerbatimTag(tag);
  }
}

}  // namespace

Anchors::Anchors(const YAML::Node& root, const std::unordered_map<int, std::string>& names) : names_(names) {
  for (const YAML::Node& node : SharedNodes(root)) shared_.Add(node);
  written_.resize(shared_.Size());
}

bool Anchors::Alias(YAML::Emitter& out, const YAML::Node& node) {
  const std::optional<size_t> index = shared_.Find(node);
  if (!index) return false;
  if (!written_[*index].empty()) {
    out << YAML::Alias(written_[*index]);
    return true;
  }
  std::string name;
  if (auto it = names_.find(node.Mark().pos); it != names_.end() && plainName(it->second)) name = it->second;
  while (name.empty() || !used_.insert(name).second) name = "a" + std::to_string(++made_);
  written_[*index] = name;
  out << YAML::Anchor(name);
  return false;
}

void EmitNode(YAML::Emitter& out, const YAML::Node& node, Anchors* anchors) {
  if (anchors != nullptr && anchors->Alias(out, node)) return;
  emitTag(out, node.Tag());
  switch (node.Type()) {
    case YAML::NodeType::Undefined:
    case YAML::NodeType::Null:
      out << YAML::Null;
      return;
    case YAML::NodeType::Scalar:
      // "?" marks a plain scalar of the file: plain again where it can be,
      // it reads back the same; so does one with a tag of its own, which
      // its tag reads. Quoted ones and our own texts are quoted; so is one
      // that starts as a document marker, which a key at the start of a
      // line would read as.
      if ((node.Tag() == "?" || TagOf(node.Tag()) != YAMLTag::kNonSpecific) &&
          !StartsWithDocumentMarker(node.Scalar())) {
        EmitPlainOrQuoted(out, node.Scalar());
      } else {
        EmitDoubleQuoted(out, node.Scalar());
      }
      return;
    case YAML::NodeType::Sequence:
      out << YAML::BeginSeq;
      for (const auto& item : node) EmitNode(out, item, anchors);
      out << YAML::EndSeq;
      return;
    case YAML::NodeType::Map:
      out << YAML::BeginMap;
      for (const auto& member : node) EmitMember(out, member.first, member.second, anchors);
      out << YAML::EndMap;
      return;
  }
}

void EmitMember(YAML::Emitter& out, const YAML::Node& key, const YAML::Node& value, Anchors* anchors) {
  EmitKey(out, needsExplicitKey(key), [&key, anchors](YAML::Emitter& written) { EmitNode(written, key, anchors); });
  out << YAML::Value;
  EmitNode(out, value, anchors);
}

}  // namespace tarvix::yamldoc
