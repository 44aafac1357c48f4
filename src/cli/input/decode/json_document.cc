// Request documents read as JSON by the strict reader of every JSON text the
// CLI takes in: every value and key keeps where it stands, so that later
// refusals can name the place. What the converter refuses for its shape
// alone is not kept beyond the container itself: a long list where a message
// stands would be held whole only to be refused. What is kept counts against
// the budget a YAML request document keeps, and is refused where it passes
// it, as YAML is.
#include <google/protobuf/descriptor.h>

#include <string>
#include <vector>

#include "base/jsontext/reader.h"
#include "base/text/key_path.h"
#include "base/yaml/document.h"
#include "cli/input/decode/doc_node.h"
#include "cli/input/decode/shape.h"

namespace tarvix::inputdecode {
namespace {

class docBuilder : public jsontext::Handler {
 public:
  docBuilder(DocNode& root, const google::protobuf::Descriptor* type, yamldoc::Budget budget)
      : root_(root), rootMembers_(DocumentMembers(type)), budget_(budget) {}

  Error BeginObject(const jsontext::Place& at) override { return open(at, DocNode::Kind::kMapping); }
  Error Key(const jsontext::Place& at, std::string&& key) override {
    Frame& f = open_.back();
    f.keyField = f.members.kind == Members::kMessage ? FieldOfKey(f.members.type, key, false) : nullptr;
    if (!f.keep) return nullptr;
    TARVIX_RETURN_IF_ERROR(budget_.Add(at.line, at.column, 1, key.size(), false));
    DocNode& k = f.node->keys.emplace_back();
    mark(k, at);
    k.kind = DocNode::Kind::kScalar;
    k.quoted = true;
    k.text = std::move(key);
    return nullptr;
  }
  Error EndObject(size_t) override {
    open_.pop_back();
    return nullptr;
  }
  Error BeginArray(const jsontext::Place& at) override {
    // A list where an object must stand is refused at its bracket.
    if (open_.empty() && rootMembers_.kind == Members::kMessage) {
      return errors::New("expected an object, found a list at " + text::LineColumn({at.line, at.column}));
    }
    return open(at, DocNode::Kind::kSequence);
  }
  Error EndArray(size_t) override {
    open_.pop_back();
    return nullptr;
  }
  Error Scalar(const jsontext::Place& at, size_t, jsontext::ScalarKind kind, std::string&& text) override {
    DocNode* n = nullptr;
    TARVIX_RETURN_IF_ERROR(
        put(at, kind == jsontext::ScalarKind::kNull ? DocNode::Kind::kNull : DocNode::Kind::kScalar, text.size(), n));
    if (n == nullptr) return nullptr;
    switch (kind) {
      case jsontext::ScalarKind::kString:
        n->quoted = true;
        n->text = std::move(text);
        break;
      case jsontext::ScalarKind::kNumber:
        n->text = std::move(text);
        break;
      case jsontext::ScalarKind::kTrue:
        n->text = "true";
        break;
      case jsontext::ScalarKind::kFalse:
        n->text = "false";
        break;
      case jsontext::ScalarKind::kNull:
        break;
    }
    return nullptr;
  }

 private:
  struct Frame {
    DocNode* node;  // null where the container itself is not kept
    bool object;
    Members members;
    bool keep;  // whether its members are kept
    const google::protobuf::FieldDescriptor* keyField = nullptr;  // of the key just read
  };

  static void mark(DocNode& n, const jsontext::Place& at) {
    n.line = at.line;
    n.column = at.column;
  }

  // The node of a value holding bytes: the document, an item of the open
  // container, or the value of the key just read (keys[i] names items[i]);
  // null inside a container whose members are not kept. Refused past the
  // budget, before it is kept.
  Error put(const jsontext::Place& at, DocNode::Kind kind, size_t bytes, DocNode*& n) {
    n = nullptr;
    if (!open_.empty() && !open_.back().keep) return nullptr;
    TARVIX_RETURN_IF_ERROR(budget_.Add(at.line, at.column, 1, bytes, false));
    n = open_.empty() ? &root_ : &open_.back().node->items.emplace_back();
    mark(*n, at);
    n->kind = kind;
    return nullptr;
  }

  Error open(const jsontext::Place& at, DocNode::Kind kind) {
    const bool sequence = kind == DocNode::Kind::kSequence;
    Members members;
    bool keep = true;
    if (open_.empty()) {
      members = rootMembers_;
    } else {
      const Frame& parent = open_.back();
      const Slot slot = MemberSlot(parent.members, parent.object ? parent.keyField : nullptr);
      keep = parent.keep && !RefusedWhole(slot, sequence, members);
    }
    DocNode* n = nullptr;
    TARVIX_RETURN_IF_ERROR(put(at, kind, 0, n));
    open_.push_back({n, !sequence, members, keep});
    return nullptr;
  }

  DocNode& root_;
  // How the converter reads the members of the document's root.
  Members rootMembers_;
  std::vector<Frame> open_;
  // The nodes and bytes that may still be kept.
  yamldoc::Budget budget_;
};

}  // namespace

Result<DocNode> ParseJSONDocument(std::string_view text, const google::protobuf::Descriptor* type) {
  DocNode root;
  docBuilder b(root, type, yamldoc::Budget(yamldoc::kRequestDocumentLimits, text.size()));
  TARVIX_RETURN_IF_ERROR(jsontext::Read(text, b, jsontext::ReadOptions{.maxDepth = kMaxDocumentDepth}));
  return root;
}

}  // namespace tarvix::inputdecode
