#include "cli/input/decode/doc_node.h"

#include <google/protobuf/descriptor.h>

#include <string>
#include <vector>

#include "base/text/key_path.h"
#include "base/yaml/document.h"
#include "base/yaml/plain_scalar.h"
#include "cli/input/decode/shape.h"

namespace tarvix::inputdecode {
namespace {

using yamldoc::Event;

// Tells the reading of a request document what the converter refuses for
// its kind alone, as the schema of the type it is read as tells: such a
// container is kept without its members, and the reading ends at it.
class RequestGuide : public yamldoc::ReadingGuide {
 public:
  explicit RequestGuide(const google::protobuf::Descriptor* type) {
    if (type != nullptr && type->well_known_type() == google::protobuf::Descriptor::WELLKNOWNTYPE_UNSPECIFIED) {
      rootType_ = type;
    }
  }

  Result<bool> Open(const Event& event, Role role) override {
    const bool sequence = event.kind == Event::Kind::kSequenceStart;
    Container inner;
    if (role == Role::kRoot) {
      // A list where a mapping must stand is refused before it is read.
      if (rootType_ != nullptr && sequence) {
        return errors::New("expected a mapping, found a sequence at " + text::LineColumn(event.content));
      }
      inner.members = DocumentMembers(rootType_);
    } else if (const Container& parent = open_.back(); parent.whole || (role == Role::kValue && parent.mergeKey)) {
      // The mapping that holds a merge key may replace anything the key
      // brings by a key of its own: what it brings is read whole.
      inner.whole = true;
    } else if (role != Role::kKey) {
      const Slot slot = MemberSlot(parent.members, role == Role::kValue ? parent.field : nullptr);
      // A container the converter refuses for its kind is kept empty, and
      // the reading ends at its bracket: what follows cannot make the
      // document readable, and reading a long list only to refuse it took
      // seconds.
      if (RefusedWhole(slot, sequence, inner.members)) return true;
    }
    open_.push_back(inner);
    return false;
  }

  void Close() override { open_.pop_back(); }

  void Key(const yamldoc::Node& key) override {
    Container& container = open_.back();
    container.field = container.members.kind == Members::kMessage && key.IsScalar()
                          ? FieldOfKey(container.members.type, key.Value(), true)
                          : nullptr;
    container.mergeKey = yamldoc::IsMergeKey(key);
  }

 private:
  struct Container {
    // How the converter reads its members.
    Members members;
    // The field its last key names, for a mapping read as a message.
    const google::protobuf::FieldDescriptor* field = nullptr;
    // Its last key is a merge key.
    bool mergeKey = false;
    // What a merge key brings, or inside it.
    bool whole = false;
  };

  // The message the document is read as, for one that reads from a mapping.
  const google::protobuf::Descriptor* rootType_ = nullptr;
  std::vector<Container> open_;
};

Error convert(const yamldoc::Node& node, DocNode& out);

Error convertMembers(const std::vector<yamldoc::Node::Member>& members, DocNode& out) {
  out.keys.resize(members.size());
  out.items.resize(members.size());
  for (size_t i = 0; i < members.size(); ++i) {
    TARVIX_RETURN_IF_ERROR(convert(members[i].first, out.keys[i]));
    TARVIX_RETURN_IF_ERROR(convert(members[i].second, out.items[i]));
  }
  return nullptr;
}

// The request's node of a document's node: an alias a copy of what it
// stands for, at its own place; a scalar its value as the readers take it
// ("!!int 0o17" is the plain 15), a string unless it is typed by its text;
// a mapping's merge keys resolved.
Error convert(const yamldoc::Node& node, DocNode& out) {
  out.line = node.Mark().line;
  out.column = node.Mark().column;
  switch (node.GetKind()) {
    case yamldoc::Node::Kind::kNull:
      out.kind = DocNode::Kind::kNull;
      return nullptr;
    case yamldoc::Node::Kind::kScalar:
      out.kind = DocNode::Kind::kScalar;
      out.text = node.Value();
      out.quoted = !node.TypedByText();
      out.binary = yamldoc::TagOf(node.Tag()) == yamldoc::YAMLTag::kBinary;
      return nullptr;
    case yamldoc::Node::Kind::kSequence:
      out.kind = DocNode::Kind::kSequence;
      out.items.resize(node.Size());
      for (size_t i = 0; i < node.Size(); ++i) TARVIX_RETURN_IF_ERROR(convert(node.Items()[i], out.items[i]));
      return nullptr;
    case yamldoc::Node::Kind::kMapping: {
      out.kind = DocNode::Kind::kMapping;
      std::vector<yamldoc::Node::Member> merged;
      auto entries = yamldoc::EntriesOf(node, merged);
      if (!entries.ok()) return entries.error();
      return convertMembers(**entries, out);
    }
  }
  return nullptr;
}

}  // namespace

Result<DocNode> ParseYAMLDocument(std::string_view text, const google::protobuf::Descriptor* type) {
  RequestGuide guide(type);
  auto root = yamldoc::LoadDocument(text, yamldoc::kRequestDocumentLimits, &guide);
  if (!root.ok()) return root.error();
  DocNode out;
  TARVIX_RETURN_IF_ERROR(convert(*root, out));
  return out;
}

}  // namespace tarvix::inputdecode
